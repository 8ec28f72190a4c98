// The NetworkManager backend's rules, apart from D-Bus: which links and profiles are dial-up,
// which stored profile a connect activates, what a failed call means, the pause before a new
// try, and the turns of the reads of active connections. No Qt and no I/O: the backend sorts
// what the service says into these plain values and acts on the answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::nm {

// Types of active connections and stored profiles that are always dial-up.
bool isDialUpType(std::string_view type);
// A Bluetooth link is dial-up only in its DUN kind (a PAN link is a network): its profile's
// bluetooth.type says which.
inline constexpr std::string_view BluetoothType = "bluetooth";
bool isDialUpProfile(std::string_view type, std::string_view bluetoothType);

// A stored profile, as its settings give it.
struct Profile {
  std::string type;            // connection.type
  std::string bluetoothType;   // bluetooth.type; empty when it has none
  std::uint64_t lastUsed = 0;  // connection.timestamp; 0 when never used or not given
};

// What a failed call says.
enum class Failure {
  WrongType,  // an answer, but not of the type asked for
  NoOwner,    // nobody owns the service's name: NetworkManager is not running
  NoBus,      // the bus itself is gone or cannot be reached
  NoAnswer,   // no reply within the timeout: the service is frozen or busy
  Gone,       // the object asked for no longer exists
  Refused,    // anything else about the object asked: refused to us, as another user's profile
};

// What a failed read of one active connection (or its profile) does to the snapshot.
enum class ReadAction {
  NotDialUp,    // the one object is skipped: not counted
  Drop,         // the object is gone from the list
  ServiceDown,  // nothing is known until a read gets through again
};

struct FailureRule {
  ReadAction read;
  // After a failed read of the list: try again after a pause, rather than wait for the
  // service's name to get an owner, which says by itself when to read again.
  bool retry;
  // For a connect: there is no NetworkManager to dial with, so what dials is another's business.
  bool serviceAbsent;
};

FailureRule ruleFor(Failure failure);

// What a connect comes to once the stored profiles have been searched.
struct ConnectChoice {
  enum class Kind {
    Activate,       // `text` is the profile's path
    NothingToDial,  // NetworkManager has no dial-up profile, or is not there
    Unanswered,     // the service did not answer for every profile; `text` is why
  };
  Kind kind;
  std::string text;
};

// The answers of a connect's search, gathered as they come: the list of stored profiles, then
// the settings of each. The most recently used dial-up profile is activated; of those used at
// the same time, the first to answer.
class ProfileSearch {
 public:
  // The list of profiles could not be read.
  static ConnectChoice listFailed(Failure failure, std::string reason);

  explicit ProfileSearch(std::size_t profiles) : waiting_(profiles) {}
  void found(std::string path, const Profile& profile);
  void failed(Failure failure, std::string reason);
  // Once every profile has answered, the choice; nothing before. Nothing listed is nothing to
  // dial.
  std::optional<ConnectChoice> choice() const;

 private:
  std::size_t waiting_;
  std::optional<std::string> unanswered_;  // why, when a profile's read did not get through
  std::optional<std::string> best_;
  std::uint64_t bestUsed_ = 0;
};

// The pause before a new connection to a lost bus, or a new read of a service that did not
// answer: the first, doubled after each failure up to the last, the first again after a success.
class RetryPause {
 public:
  RetryPause(int firstMs, int lastMs) : firstMs_(firstMs), lastMs_(lastMs), nextMs_(firstMs) {}
  // The pause to wait now; the one after it is longer.
  int next();
  void reset() { nextMs_ = firstMs_; }

 private:
  int firstMs_;
  int lastMs_;
  int nextMs_;
};

// The turns of the reads of active connections: at most `atOnce` under way, the rest waiting in
// the order queued, so that a machine with many active connections (containers, VPNs) is not
// answered with all their properties at once. A read queued in a new generation voids the older
// ones, whose replies never come back, nor do their turns.
class ReadQueue {
 public:
  explicit ReadQueue(std::size_t atOnce) : atOnce_(atOnce) {}
  void push(std::string path, std::uint64_t generation);
  // The next read to start now, if one may; its turn lasts until done().
  std::optional<std::string> start();
  // A read ended, whatever it found.
  void done();

 private:
  std::size_t atOnce_;
  std::deque<std::string> waiting_;
  std::size_t reading_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace varnel::nm

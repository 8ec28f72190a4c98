// The machine's dial-up connections, as the watcher and the line control see them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "accounting/types.h"

namespace varnel {

using ConnectionHandle = std::uint64_t;

// An Enumeration names at most this many connections, the first and those after it; any more
// are counted all the same.
inline constexpr std::uint32_t MaxDialUpConnections = 32;

// The longest a change may wait for the watcher's next look.
inline constexpr std::uint32_t WatchIntervalMs = 200;
// What pollIntervalMs() gives while the watcher needs no timed look: the backend tells its
// ChangeListener when a look is due. The longest interval of all, so that the shortest of
// several sources' is the one to keep.
inline constexpr std::uint32_t NoTimedLook = std::numeric_limits<std::uint32_t>::max();

// Return codes of enumerate() and status(), whichever backend gives them; 0 is success.
namespace RemoteError {
enum Code : std::uint32_t {
  // The service or the list of processes cannot be read (absent, or not answered yet).
  Unavailable = 1,
  // A new connection is still being read, so the count is not known yet.
  Incomplete = 2,
  // status(): no such connection, or it has ended, or its process is another one now.
  NoSuchConnection = 4,
  // status(): the connection's state cannot be read.
  StatusUnreadable = 5,
  // What a pppd is cannot be read (its command line, its status), so whose link it is is not
  // known.
  Unreadable = 6,
  // The merged view: a source gave a handle that uses the top bit.
  HandleOutOfRange = 7,
};
}  // namespace RemoteError

struct Enumeration {
  std::uint32_t rc = 0;     // 0: success; any other value is an error
  std::uint32_t count = 0;  // dial-up connections in any state, named or not
  ConnectionHandle first = 0;
  // The connections after the first, oldest first, as many as `next` holds: where the limit goes
  // on when the first will not hang up, and what tells a link that moved up from a new call.
  std::uint32_t listed = 0;
  std::array<ConnectionHandle, MaxDialUpConnections - 1> next{};

  // Counts one more connection, given oldest first: the first, then listed while there is room.
  void add(ConnectionHandle handle) {
    if (count++ == 0) {
      first = handle;
    } else if (listed < next.size()) {
      next[listed++] = handle;
    }
  }

  std::span<const ConnectionHandle> listedNext() const {
    return {next.data(), std::min<std::size_t>(listed, next.size())};
  }
  // Whether `handle` is the first connection or listed after it.
  bool lists(ConnectionHandle handle) const {
    return count != 0 && (first == handle || std::ranges::count(listedNext(), handle) != 0);
  }
};

struct ConnectionStatus {
  std::uint32_t rc = 0;  // 0: the status could be read
  bool connected = false;
};

// What a connection is called where it was seen: its NetworkManager profile's id, or its pppd
// peer or interface.
struct ConnectionName {
  std::string name;
  LineSource source = LineSource::unknown;
};

// Hears how the service answered a request to hang up or to connect. Called on the thread that
// owns the backend (the monitor's).
class HangUpListener {
 public:
  virtual ~HangUpListener() = default;
  // The hang-up did not take: the service answered the request with an error, or refused it
  // outright. `reason` is the service's own words, for the user and the log.
  virtual void hangUpRefused(ConnectionHandle handle, const std::string& reason) = 0;
  // The service took the hang-up: the line is going down.
  virtual void hangUpAccepted(ConnectionHandle handle) { (void)handle; }
  // A request to connect was refused, or what dials could not be started.
  virtual void connectRefused(const std::string& reason) { (void)reason; }
  // A request to connect found nothing this source can dial, so another source may.
  virtual void nothingToDial() {}
};

// Hears that what enumerate() and status() answer may have changed. Called on the thread that
// owns the backend (the monitor's).
class ChangeListener {
 public:
  virtual ~ChangeListener() = default;
  virtual void remoteChanged() = 0;
};

class RemoteAccess {
 public:
  virtual ~RemoteAccess() = default;
  virtual Enumeration enumerate() = 0;
  virtual ConnectionStatus status(ConnectionHandle handle) = 0;
  // Asks for the connection to end; does not wait for it.
  virtual void hangUp(ConnectionHandle handle) = 0;
  // Asks the system to bring up its Internet connection; does not wait for it.
  virtual void attemptConnect() = 0;
  // Where refused hang-ups are reported; null for nowhere. A backend that cannot tell keeps
  // the default and reports nothing.
  virtual void setHangUpListener(HangUpListener* listener) { (void)listener; }
  // Who is told of each change; null for no one. Returns whether the backend tells of every
  // change; one that cannot (it has nothing to hear them from) returns false, and is polled. A
  // polled backend may still keep the listener, to tell it when a look is due.
  virtual bool setChangeListener(ChangeListener* listener) {
    (void)listener;
    return false;
  }
  // For a backend that is polled: how long the watcher may wait before its next look, or
  // NoTimedLook while the backend will tell the listener when to look. One that knows nothing of
  // its can appear for a while says so, and spares the machine the wake-ups.
  virtual std::uint32_t pollIntervalMs() { return WatchIntervalMs; }
  // What the connection is called, from what was read of it already: no round trip to a
  // service. Nothing known for a connection that has gone, or a backend that cannot tell.
  virtual ConnectionName nameOf(ConnectionHandle handle) {
    (void)handle;
    return {};
  }
  // The network interface that carries the connection's traffic (ppp0, wwan0), whose byte
  // counters tell whether the line is idle. Nothing while it is still being found out (ask again
  // at the next tick); an empty name when the connection has none or the backend cannot tell.
  virtual std::optional<std::string> interfaceOf(ConnectionHandle handle) {
    (void)handle;
    return std::string();
  }
};

}  // namespace varnel

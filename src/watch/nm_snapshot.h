// What the NetworkManager backend knows of the active connections, and the answers of
// enumerate() and status() drawn from it. No Qt and no I/O: the backend feeds it what the service
// says, on its own thread; any thread may read it.
//
// Handles are the number that ends an active connection's object path. NetworkManager hands
// these out in increasing order, so the smallest handle is the oldest connection: the "first".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "watch/remote_access.h"

namespace varnel {

// Connection.Active State 2: activated.
inline constexpr std::uint32_t NmStateActivated = 2;

class NmSnapshot {
 public:
  // One active connection as the service lists it.
  struct Listed {
    ConnectionHandle handle;
    std::string path;
  };

  Enumeration enumerate() const;
  ConnectionStatus status(ConnectionHandle handle) const;
  // Whether a dial-up connection is listed, in any state.
  bool dialUpActive() const;
  std::optional<std::string> pathOf(ConnectionHandle handle) const;
  // The profile id the connection was read with (empty until then); nothing for one not listed.
  std::optional<std::string> idOf(ConnectionHandle handle) const;
  // The dial-up connections, oldest first.
  std::vector<Listed> dialUp() const;

  // Counts the appearances of the service (and reconnections to the bus); an answer to a call
  // made in an earlier generation is stale and must be dropped.
  std::uint64_t generation() const;

  // Every change below returns whether what one poll of the watcher sees (the enumeration and
  // the first connection's status) has changed, so that the watcher is woken for it alone.

  // A new service, or none: forgets everything and starts a new generation.
  bool reset();
  // The service's list of active connections. Entries already known keep what was read of them
  // unless `rereadAll`; the paths of those still to be read are appended to `toRead`.
  bool setList(const std::vector<Listed>& listed, bool rereadAll, std::vector<std::string>& toRead);
  // A call the service did not answer: nothing is known until a read gets through again.
  bool markFailed();
  bool markAvailable();
  bool failed() const;
  // What one connection's reads found. Ignored for a path no longer listed under that handle.
  bool setState(ConnectionHandle handle, const std::string& path,
                std::optional<std::uint32_t> state);
  bool setDialUp(ConnectionHandle handle, const std::string& path, bool dialUp);
  // Changes nothing a poll sees.
  void setId(ConnectionHandle handle, const std::string& path, std::string id);
  bool drop(ConnectionHandle handle, const std::string& path);

 private:
  struct Entry {
    std::string path;
    bool loaded = false;  // whether it is dial-up is known
    bool dialUp = false;
    bool stateKnown = false;
    std::uint32_t state = 0;
    std::string id{};
  };
  struct View {
    Enumeration e;
    ConnectionStatus s;
    bool operator==(const View& o) const {
      return e.rc == o.e.rc && e.count == o.e.count && e.first == o.e.first && s.rc == o.s.rc &&
             s.connected == o.s.connected;
    }
  };

  Enumeration enumerateLocked() const;
  ConnectionStatus statusLocked(ConnectionHandle handle) const;
  View viewLocked() const;
  Entry* find(ConnectionHandle handle, const std::string& path);
  template <class Change>
  bool change(Change&& apply);

  mutable std::mutex mutex_;
  std::map<ConnectionHandle, Entry> entries_;
  bool listKnown_ = false;  // the set of active connections has been read
  bool failed_ = false;     // a read since then did not get through
  std::uint64_t generation_ = 0;
};

}  // namespace varnel

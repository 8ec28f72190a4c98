/*
 * Holds the active connections under one mutex and answers polls from them. Entries fill in
 * stages: setList() creates them unloaded, then setState(), setDialUp() and setId() add what the
 * reads found, provided handle and path still match. Before the first list and after markFailed()
 * the enumeration is Unavailable; while an entry is unloaded it is Incomplete. Writers that a poll
 * could notice go through change(), which compares the view before and after. The mutex is not
 * recursive, so the Locked helpers and find() expect it to be held already.
 */
#include "watch/nm_snapshot.h"

namespace varnel {

Enumeration NmSnapshot::enumerate() const {
  std::lock_guard lock(mutex_);
  return enumerateLocked();
}

ConnectionStatus NmSnapshot::status(ConnectionHandle handle) const {
  std::lock_guard lock(mutex_);
  return statusLocked(handle);
}

Enumeration NmSnapshot::enumerateLocked() const {
  if (!listKnown_ || failed_) return {RemoteError::Unavailable, 0, 0};
  Enumeration result;
  for (const auto& [handle, entry] : entries_) {  // the map is ordered: oldest first
    // One unread entry spoils the whole answer, since it may turn out to be dial-up and change the
    // count or even the first handle.
    if (!entry.loaded) return {RemoteError::Incomplete, 0, 0};
    if (entry.dialUp) result.add(handle);
  }
  return result;
}

ConnectionStatus NmSnapshot::statusLocked(ConnectionHandle handle) const {
  if (!listKnown_ || failed_) return {RemoteError::Unavailable, false};
  const auto it = entries_.find(handle);
  // A listed connection whose type or state is not yet known gets the same answer as an unlisted
  // one, rather than being passed off as disconnected.
  if (it == entries_.end() || !it->second.loaded || !it->second.stateKnown) {
    return {RemoteError::NoSuchConnection, false};
  }
  return {0, it->second.state == NmStateActivated};
}

NmSnapshot::View NmSnapshot::viewLocked() const {
  View v{enumerateLocked(), {}};
  // first means something only when a connection was counted; otherwise s keeps its initial value,
  // so two such views do not differ by it.
  if (v.e.rc == 0 && v.e.count != 0) v.s = statusLocked(v.e.first);
  return v;
}

bool NmSnapshot::dialUpActive() const {
  std::lock_guard lock(mutex_);
  if (!listKnown_ || failed_) return false;
  for (const auto& [handle, entry] : entries_) {
    // Unlike the enumeration, this passes over entries not yet read, so false can also mean that
    // the answer is still on its way.
    if (entry.loaded && entry.dialUp) return true;
  }
  return false;
}

std::optional<std::string> NmSnapshot::pathOf(ConnectionHandle handle) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it == entries_.end()) return std::nullopt;
  return it->second.path;
}

std::optional<std::string> NmSnapshot::idOf(ConnectionHandle handle) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it == entries_.end()) return std::nullopt;
  return it->second.id;
}

std::vector<NmSnapshot::Listed> NmSnapshot::dialUp() const {
  std::lock_guard lock(mutex_);
  std::vector<Listed> out;
  for (const auto& [handle, entry] : entries_) {
    if (entry.loaded && entry.dialUp) out.push_back({handle, entry.path});
  }
  return out;
}

std::uint64_t NmSnapshot::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool NmSnapshot::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

// Runs apply with the mutex held, so that no reader sees a half-made change; apply must not call a
// method that locks the mutex itself.
template <class Change>
bool NmSnapshot::change(Change&& apply) {
  std::lock_guard lock(mutex_);
  const View before = viewLocked();
  apply();
  return !(viewLocked() == before);
}

// Null when the handle is unlisted or now stands for another path, so a late answer cannot alter
// the wrong entry.
NmSnapshot::Entry* NmSnapshot::find(ConnectionHandle handle, const std::string& path) {
  const auto it = entries_.find(handle);
  return it == entries_.end() || it->second.path != path ? nullptr : &it->second;
}

bool NmSnapshot::reset() {
  return change([&] {
    entries_.clear();
    // This alone keeps the answers Unavailable after failed_ is cleared, until setList() brings a
    // list.
    listKnown_ = false;
    failed_ = false;
    ++generation_;
  });
}

bool NmSnapshot::setList(const std::vector<Listed>& listed, bool rereadAll,
                         std::vector<std::string>& toRead) {
  return change([&] {
    std::map<ConnectionHandle, Entry> next;
    for (const Listed& l : listed) {
      // A known entry keeps its loaded flag and old values while it is read again, so polls do not
      // fall back to Incomplete meanwhile.
      if (Entry* old = find(l.handle, l.path)) {
        if (rereadAll) toRead.push_back(l.path);
        next.emplace(l.handle, std::move(*old));
      } else if (next.emplace(l.handle, Entry{l.path}).second) {
        toRead.push_back(l.path);
      }
    }
    entries_ = std::move(next);
    // failed_ is left as it is: after a failure, a new list shows only once markAvailable() has
    // been called too.
    listKnown_ = true;
  });
}

bool NmSnapshot::markFailed() {
  return change([&] { failed_ = true; });
}

bool NmSnapshot::markAvailable() {
  return change([&] { failed_ = false; });
}

// With dial-up connections 3 and 7 loaded, a new state of 7 is stored but returns false, because a
// poll looks at the status of 3 alone. A move of 3 from state 1 to 3 returns false as well, as
// neither is NmStateActivated.
bool NmSnapshot::setState(ConnectionHandle handle, const std::string& path,
                          std::optional<std::uint32_t> state) {
  return change([&] {
    if (Entry* e = find(handle, path)) {
      e->stateKnown = state.has_value();
      e->state = state.value_or(0);
    }
  });
}

bool NmSnapshot::setDialUp(ConnectionHandle handle, const std::string& path, bool dialUp) {
  return change([&] {
    if (Entry* e = find(handle, path)) {
      e->loaded = true;
      e->dialUp = dialUp;
    }
  });
}

void NmSnapshot::setId(ConnectionHandle handle, const std::string& path, std::string id) {
  std::lock_guard lock(mutex_);
  if (Entry* e = find(handle, path)) e->id = std::move(id);
}

bool NmSnapshot::drop(ConnectionHandle handle, const std::string& path) {
  return change([&] {
    if (find(handle, path)) entries_.erase(handle);
  });
}

}  // namespace varnel

// Two sources of dial-up connections seen as one, so that the watcher and the line control
// follow the links of both.
//
// Handles: the top bit names the source (clear for the preferred one); the other 63 bits are the
// source's own handle.
//
// The first connection: the one that has been first of its source the longest, as this view has
// seen them; when two became first in the same look, the preferred source's. The sources share no
// clock, so their links cannot be ranked by age; the order in which they were seen keeps the first
// link first for as long as it lasts, whatever the other source does meanwhile, and the state that
// counts and the hang-up at the limit rely on exactly that.
//
// Errors: a source that fails while it had no connection at its last answer (NetworkManager
// absent, no process list) counts as having none. One that fails while it had connections makes
// the whole look an error, so that the watcher holds its state, as it does with a single source.
//
// More than MaxDialUpConnections links together are no error: every one is counted, the first
// and as many after it as an Enumeration holds are given, so that the limit can cut them, and
// the error log hears of it once each time the number rises past the mark.
//
// Any thread, like the sources it reads; a look waits for another thread's look to end.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/error_log.h"
#include "watch/remote_access.h"

namespace varnel {

class MergedRemoteAccess final : public RemoteAccess {
 public:
  // Both sources must outlive the view.
  MergedRemoteAccess(RemoteAccess& preferred, RemoteAccess& other);
  ~MergedRemoteAccess() override;
  MergedRemoteAccess(const MergedRemoteAccess&) = delete;
  MergedRemoteAccess& operator=(const MergedRemoteAccess&) = delete;

  Enumeration enumerate() override;
  ConnectionStatus status(ConnectionHandle handle) override;
  void hangUp(ConnectionHandle handle) override;
  // As the handle's source names it.
  ConnectionName nameOf(ConnectionHandle handle) override;
  std::optional<std::string> interfaceOf(ConnectionHandle handle) override;
  // One attempt, unless a link of either source is already up or dialling (a second request
  // would redial or fight the first for the line): the preferred source's, and the other's only
  // once the preferred one has answered that it has nothing to dial. Two attempts would be two
  // calls, and two charges.
  void attemptConnect() override;
  // Where too many links are reported; null for nowhere. Set before the looks begin.
  void setErrorLog(ErrorLog* log) { errorLog_ = log; }
  // Hears the refusals of both sources, with the view's handles.
  void setHangUpListener(HangUpListener* listener) override;
  // Given to both sources; the view tells of every change only when both do.
  bool setChangeListener(ChangeListener* listener) override;
  // The shortest of those of the sources that cannot tell: one that tells wakes the watcher
  // itself. NoTimedLook when each source tells or gives it.
  std::uint32_t pollIntervalMs() override;

  static constexpr ConnectionHandle OtherSourceBit = ConnectionHandle{1} << 63;

 private:
  class Forwarder final : public HangUpListener {
   public:
    Forwarder(MergedRemoteAccess& view, ConnectionHandle tag) : view_(view), tag_(tag) {}
    void hangUpRefused(ConnectionHandle handle, const std::string& reason) override;
    void hangUpAccepted(ConnectionHandle handle) override;
    void connectRefused(const std::string& reason) override;
    void nothingToDial() override;

   private:
    MergedRemoteAccess& view_;
    ConnectionHandle tag_;
  };

  struct Source {
    RemoteAccess& remote;
    bool tells = false;       // of every change, to the listener
    std::uint32_t count = 0;  // at its last answer
    ConnectionHandle first = 0;
    std::uint64_t firstSince = 0;  // the look in which `first` became the source's first
  };

  // A source's handle as the view gives it.
  static ConnectionHandle tag(ConnectionHandle handle, std::size_t source);
  RemoteAccess& sourceOf(ConnectionHandle handle);

  std::array<Source, 2> sources_;
  std::array<Forwarder, 2> forwarders_;
  std::mutex mutex_;
  std::uint64_t looks_ = 0;
  HangUpListener* listener_ = nullptr;  // the monitor's thread, like the refusals
  ErrorLog* errorLog_ = nullptr;
  bool tooManyTold_ = false;  // since the number last rose past MaxDialUpConnections
  // A connect waits for the preferred source's answer: the monitor's thread, like the answers.
  bool connectAwaited_ = false;
};

}  // namespace varnel

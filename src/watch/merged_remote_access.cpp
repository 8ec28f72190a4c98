#include "watch/merged_remote_access.h"

#include <algorithm>

namespace varnel {

MergedRemoteAccess::MergedRemoteAccess(RemoteAccess& preferred, RemoteAccess& other)
    : sources_{Source{preferred}, Source{other}},
      forwarders_{Forwarder{*this, 0}, Forwarder{*this, OtherSourceBit}} {
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    sources_[i].remote.setHangUpListener(&forwarders_[i]);
  }
}

MergedRemoteAccess::~MergedRemoteAccess() {
  for (Source& source : sources_) source.remote.setHangUpListener(nullptr);
}

Enumeration MergedRemoteAccess::enumerate() {
  // The sources are asked outside the lock: the other thread's look need not wait for them.
  const std::array<Enumeration, 2> answers{sources_[0].remote.enumerate(),
                                           sources_[1].remote.enumerate()};
  std::lock_guard lock(mutex_);
  ++looks_;
  std::uint32_t error = 0;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& source = sources_[i];
    const Enumeration& answer = answers[i];
    std::uint32_t rc = answer.rc;
    if (rc == 0 && answer.count != 0 && (answer.first & OtherSourceBit) != 0) {
      rc = MergedError::HandleOutOfRange;
    }
    if (rc != 0) {
      if (source.count != 0 && error == 0) error = rc;
      continue;
    }
    if (answer.count != 0 && (source.count == 0 || source.first != answer.first)) {
      source.firstSince = looks_;
    }
    source.count = answer.count;
    source.first = answer.first;
  }
  if (error != 0) return {error, 0, 0};

  Enumeration result;
  const Source* first = nullptr;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    if (source.count == 0) continue;
    result.count += source.count;
    if (first == nullptr || source.firstSince < first->firstSince) {
      first = &source;
      result.first = source.first | (i == 0 ? 0 : OtherSourceBit);
    }
  }
  if (result.count > MaxDialUpConnections) return {MergedError::TooManyConnections, 0, 0};
  return result;
}

RemoteAccess& MergedRemoteAccess::sourceOf(ConnectionHandle handle) {
  return sources_[(handle & OtherSourceBit) == 0 ? 0 : 1].remote;
}

ConnectionStatus MergedRemoteAccess::status(ConnectionHandle handle) {
  return sourceOf(handle).status(handle & ~OtherSourceBit);
}

void MergedRemoteAccess::hangUp(ConnectionHandle handle) {
  sourceOf(handle).hangUp(handle & ~OtherSourceBit);
}

void MergedRemoteAccess::attemptConnect() {
  const Enumeration e = enumerate();
  if (e.rc != 0 || e.count != 0) return;
  connectAwaited_ = true;
  sources_[0].remote.attemptConnect();
}

void MergedRemoteAccess::setHangUpListener(HangUpListener* listener) {
  listener_ = listener;
}

bool MergedRemoteAccess::setChangeListener(ChangeListener* listener) {
  for (Source& source : sources_) source.tells = source.remote.setChangeListener(listener);
  return sources_[0].tells && sources_[1].tells;
}

std::uint32_t MergedRemoteAccess::pollIntervalMs() {
  std::uint32_t interval = NoTimedLook;
  for (Source& source : sources_) {
    if (!source.tells) interval = std::min(interval, source.remote.pollIntervalMs());
  }
  return interval;
}

void MergedRemoteAccess::Forwarder::hangUpRefused(ConnectionHandle handle,
                                                  const std::string& reason) {
  if (view_.listener_ != nullptr) view_.listener_->hangUpRefused(handle | tag_, reason);
}

void MergedRemoteAccess::Forwarder::hangUpAccepted(ConnectionHandle handle) {
  if (view_.listener_ != nullptr) view_.listener_->hangUpAccepted(handle | tag_);
}

void MergedRemoteAccess::Forwarder::connectRefused(const std::string& reason) {
  if (tag_ == 0) view_.connectAwaited_ = false;
  if (view_.listener_ != nullptr) view_.listener_->connectRefused(reason);
}

void MergedRemoteAccess::Forwarder::nothingToDial() {
  if (tag_ != 0) {
    if (view_.listener_ != nullptr) view_.listener_->nothingToDial();
    return;
  }
  // Each source checks its own links before it dials, so none is redialled meanwhile.
  if (!view_.connectAwaited_) return;
  view_.connectAwaited_ = false;
  view_.sources_[1].remote.attemptConnect();
}

}  // namespace varnel

/*
 * Joins two connection sources by marking each handle with a source bit, and sends every call on a
 * handle back to its source by that bit. A look asks both sources under the mutex, updates what is
 * remembered of each, and only then builds the joint answer from that memory. Answers to hang-ups
 * and connects come back through one forwarder per source, which puts the bit on again. A connect
 * goes to the first source and moves on to the second when the first reports nothing to dial.
 */
#include "watch/merged_remote_access.h"

#include <algorithm>
#include <cstdio>

#include "resources/strings.h"

namespace varnel {

MergedRemoteAccess::MergedRemoteAccess(RemoteAccess& preferred, RemoteAccess& other)
    : sources_{Source{preferred}, Source{other}},
      forwarders_{Forwarder{*this, 0}, Forwarder{*this, OtherSourceBit}} {
  // The sources are handed pointers to the forwarders inside this object, so the destructor has to
  // take them back.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    sources_[i].remote.setHangUpListener(&forwarders_[i]);
  }
}

MergedRemoteAccess::~MergedRemoteAccess() {
  for (Source& source : sources_) source.remote.setHangUpListener(nullptr);
}

Enumeration MergedRemoteAccess::enumerate() {
  // One look at a time, from the sources' answers to what they change here: an answer read
  // before another thread's look but applied after it would reset a link's age and move the
  // first link elsewhere, under the hang-up that relies on it.
  std::lock_guard lock(mutex_);
  const std::array<Enumeration, 2> answers{sources_[0].remote.enumerate(),
                                           sources_[1].remote.enumerate()};
  ++looks_;
  std::uint32_t error = 0;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& source = sources_[i];
    const Enumeration& answer = answers[i];
    std::uint32_t rc = answer.rc;
    // A source handle that already uses the top bit could not be routed back after tagging, so the
    // answer is handled like a failed one.
    if (rc == 0 && answer.count != 0 && (answer.first & OtherSourceBit) != 0) {
      rc = RemoteError::HandleOutOfRange;
    }
    if (rc != 0) {
      // A failed answer leaves count and first untouched. With a remembered count of 0 the failure
      // is passed over; with 2 its code becomes the result of the look, and the first source's
      // code wins when both fail.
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
  std::size_t first = sources_.size();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    if (source.count == 0) continue;
    result.count += source.count;
    // Strictly less, so a tie keeps the lower index. With firstSince 5 for source 0 and 3 for
    // source 1, source 1 leads.
    if (first == sources_.size() || source.firstSince < sources_[first].firstSince) first = i;
  }
  if (first != sources_.size()) {
    // After the first: the other source's first, then the rest of each, as far as listed.
    const auto list = [&](ConnectionHandle h, std::size_t i) {
      if (result.listed < result.next.size()) result.next[result.listed++] = tag(h, i);
    };
    result.first = tag(sources_[first].first, first);
    const std::size_t second = 1 - first;
    if (sources_[second].count != 0) list(sources_[second].first, second);
    for (const std::size_t i : {first, second}) {
      if (sources_[i].count == 0) continue;
      for (const ConnectionHandle h : answers[i].listedNext()) {
        // A further handle with the top bit set is left out of the list, though the count still
        // includes it.
        if ((h & OtherSourceBit) == 0) list(h, i);
      }
    }
  }
  const bool tooMany = result.count > MaxDialUpConnections;
  if (tooMany && !tooManyTold_ && errorLog_ != nullptr) {
    char line[256];
    std::snprintf(line, sizeof line, strings::TooManyConnectionsLog, result.count,
                  MaxDialUpConnections);
    errorLog_->writeLine(line);
  }
  // Falls back to false once the number is within the limit again, which arms the next report.
  tooManyTold_ = tooMany;
  return result;
}

ConnectionHandle MergedRemoteAccess::tag(ConnectionHandle handle, std::size_t source) {
  return handle | (source == 0 ? 0 : OtherSourceBit);
}

RemoteAccess& MergedRemoteAccess::sourceOf(ConnectionHandle handle) {
  return sources_[(handle & OtherSourceBit) == 0 ? 0 : 1].remote;
}

ConnectionStatus MergedRemoteAccess::status(ConnectionHandle handle) {
  return sourceOf(handle).status(handle & ~OtherSourceBit);
}

ConnectionName MergedRemoteAccess::nameOf(ConnectionHandle handle) {
  return sourceOf(handle).nameOf(handle & ~OtherSourceBit);
}

void MergedRemoteAccess::hangUp(ConnectionHandle handle) {
  sourceOf(handle).hangUp(handle & ~OtherSourceBit);
}

std::optional<std::string> MergedRemoteAccess::interfaceOf(ConnectionHandle handle) {
  return sourceOf(handle).interfaceOf(handle & ~OtherSourceBit);
}

void MergedRemoteAccess::attemptConnect() {
  const Enumeration e = enumerate();
  // A failed look does not show that the line is free, so nothing is dialled then either.
  if (e.rc != 0 || e.count != 0) return;
  // Raised before the request, so that an answer given during the call already finds it.
  connectAwaited_ = true;
  sources_[0].remote.attemptConnect();
}

void MergedRemoteAccess::setHangUpListener(HangUpListener* listener) {
  listener_ = listener;
}

bool MergedRemoteAccess::setChangeListener(ChangeListener* listener) {
  // Both sources are given the listener before the results are combined; a short-circuit here
  // would leave the second without it.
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
  // A refusal ends the wait without trying the other source: only nothingToDial() passes the
  // attempt on.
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
  // Lowered before dialling, so a repeated answer cannot start a second attempt.
  view_.connectAwaited_ = false;
  view_.sources_[1].remote.attemptConnect();
}

}  // namespace varnel

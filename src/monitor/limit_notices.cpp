/*
 * Turns the outcome of each tick, and the service's answers to hang-ups and connects, into notices
 * and log lines. A cut-off is first held as pending with its text ready; it is told when the
 * service accepts the hang-up or the connection leaves the enumeration, and dropped when the
 * service refuses. HangUpWatch runs beside it and reports a connection that outlasts its request.
 * The handles last told keep requests repeated at later ticks from repeating the notices.
 */
#include "monitor/limit_notices.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "accounting/display_texts.h"
#include "base/text.h"
#include "resources/strings.h"

namespace varnel {

namespace {

std::string printf1(const char* format, std::uint32_t value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// In the display format; in seconds where the format is one the display leaves blank.
std::string duration(std::uint32_t format, std::uint32_t seconds) {
  std::string text;
  formatDuration(format, seconds, text);
  if (text.empty()) formatDuration(TimeFormat::seconds, seconds, text);
  return text;
}

// Roughly, as a warning says it: whole minutes from a minute up, else seconds.
std::string roughly(std::uint32_t seconds) {
  // Rounds to the nearest minute: 89 seconds give (89 + 30) / 60 = 1, and 90 give 2.
  if (seconds >= 60) return printf1(strings::AboutMinutes, (seconds + 30) / 60);
  return printf1(strings::AboutSeconds, seconds);
}

// What the notice of a cut-off says, in the figures of the tick that asked for it.
std::string cutOffBody(const MonitorState& s, Tick now, bool lineUp, bool netUp, CutReason reason) {
  switch (reason) {
    case CutReason::idle:
      return formatMessage(strings::IdleCutOffBody, roughly(s.advanced.IdleHangUp));
    case CutReason::callCap:
      return formatMessage(strings::CallCapCutOffBody,
                           duration(s.FmtTime, elapsedSeconds(s.meter.phoneStartTick, now)),
                           duration(s.FmtTime, s.advanced.MaxCallTime));
    case CutReason::limit:
    case CutReason::none:
      break;
  }
  // The limit counts against the watched kind's total, so the figure comes from that kind, with
  // the flag that belongs to it.
  const bool net = s.meter.ObsTime == WatchTarget::net;
  const std::uint32_t used =
      s.meter.liveTotal(net ? LineKind::net : LineKind::phone, now, net ? netUp : lineUp);
  return formatMessage(strings::CutOffBody, duration(s.FmtTime, used),
                       duration(s.FmtTime, s.meter.HangUpTime));
}

}  // namespace

void HangUpWatch::requested(ConnectionHandle handle, Tick now) {
  // The tick asks again while the line stays up; setting since_ anew each time would keep the wait
  // from ever running out.
  if (pending_ == handle) return;
  pending_ = handle;
  since_ = now;
  reported_ = false;
}

std::optional<ConnectionHandle> HangUpWatch::check(Tick now, const Enumeration& e) {
  if (!pending_ || e.rc != 0) return std::nullopt;
  if (!e.lists(*pending_)) {
    pending_.reset();
    return std::nullopt;
  }
  // With a wait of 10000 ms, 9999 elapsed still gives nothing and 10000 reports. The handle stays
  // pending after the report, so further requests for it return early in requested() and start no
  // second wait.
  if (reported_ || elapsedMs(since_, now) < stillUpMs_) return std::nullopt;
  reported_ = true;
  return pending_;
}

LimitNotices::LimitNotices(RemoteAccess& remote, Notifier& notifier, ErrorLog& log,
                           std::uint32_t stillUpMs)
    : remote_(remote), notifier_(notifier), log_(log), watch_(stillUpMs) {}

// The warnings come first, then the cut-off is noted, and the connections are looked at last, so a
// line that is already gone is told in the same tick.
void LimitNotices::afterTick(const MonitorState& s, Tick now, bool lineUp, bool netUp,
                             bool periodBegun, std::optional<ConnectionHandle> cutOff,
                             CutReason reason) {
  // Made anew only when the text changes, so that what was told stays told.
  if (s.advanced.WarnBefore != warnBefore_) {
    warnBefore_ = s.advanced.WarnBefore;
    warnings_ = LimitWarnings(parseWarnBefore(warnBefore_));
    capWarnings_ = CallCapWarnings(parseWarnBefore(warnBefore_));
  }
  // Must come before the check below, so that a threshold told in the old period can be told again
  // in the new one.
  if (periodBegun) warnings_.rearm();
  if (const auto left = warnings_.check(s.meter, now, lineUp, netUp)) {
    notifier_.notify(strings::LimitNearSummary,
                     formatMessage(strings::LimitNearBody, roughly(*left)));
  }
  if (const auto left = capWarnings_.check(s.meter, s.advanced.MaxCallTime, now, lineUp)) {
    notifier_.notify(strings::CallCapNearSummary,
                     formatMessage(strings::CallCapNearBody, roughly(*left)));
  }

  // Known refusals matter only while the limit cuts; past it, or with no line left, they go.
  if (!cutOff) untaken_.clear();
  if (cutOff) {
    // Builds the text at the first request for a handle only. A repeat at the next tick finds it
    // pending or already told, so the figures stay those of the moment of the cut.
    if (cutOffTold_ != cutOff && (!cutOffPending_ || cutOffPending_->handle != *cutOff)) {
      cutOffPending_ = CutOff{*cutOff, cutOffBody(s, now, lineUp, netUp, reason)};
    }
    watch_.requested(*cutOff, now);
  }

  // With nothing awaited, the connections are not enumerated at all.
  if (!cutOffPending_ && !watch_.watching()) return;
  const Enumeration e = remote_.enumerate();
  // A failed enumeration does not count as the line being down; the cut-off stays pending for a
  // later tick.
  if (cutOffPending_ && e.rc == 0 && !e.lists(cutOffPending_->handle)) {
    tellCutOff();  // the line went down
  }
  if (const auto still = watch_.check(now, e)) {
    tellRefused(*still, printf1(strings::HangUpStillUp, watch_.stillUpMs() / 1000));
  }
}

void LimitNotices::hangUpAccepted(ConnectionHandle handle) {
  // An answer for another handle, or one that comes after the cut-off was told, changes nothing.
  if (cutOffPending_ && cutOffPending_->handle == handle) tellCutOff();
}

void LimitNotices::tellCutOff() {
  // Remembered so that afterTick() makes no new pending cut-off while requests for this handle go
  // on.
  cutOffTold_ = cutOffPending_->handle;
  notifier_.notify(strings::CutOffSummary, cutOffPending_->body);
  cutOffPending_.reset();
}

void LimitNotices::hangUpRefused(ConnectionHandle handle, const std::string& reason) {
  // Dropped without a notice, as this request cut nothing; a later request for the same handle may
  // set up a new one.
  if (cutOffPending_ && cutOffPending_->handle == handle) cutOffPending_.reset();
  tellRefused(handle, reason);
}

void LimitNotices::connectRefused(const std::string& reason) {
  notifier_.notify(strings::ConnectRefusedSummary,
                   formatMessage(strings::ConnectRefusedBody, reason));
  log_.writeLine(formatMessage(strings::ConnectRefusedLog, reason));
}

void LimitNotices::tellRefused(ConnectionHandle handle, std::string_view reason) {
  // Done before the check for a refusal already told: untaken_ is cleared at a tick without a
  // cut-off, so a handle refused again has to go back in even when the user hears nothing new.
  if (std::find(untaken_.begin(), untaken_.end(), handle) == untaken_.end()) {
    untaken_.push_back(handle);
  }
  if (refusalTold_ == handle) return;
  refusalTold_ = handle;
  notifier_.notify(strings::HangUpRefusedSummary,
                   formatMessage(strings::HangUpRefusedBody, reason));
  log_.writeLine(formatMessage(strings::HangUpRefusedLog, reason));
}

}  // namespace varnel

/*
 * Carries usage from the connection events to the display, the store and the history. Up and down
 * events open and close sessions on the meter; the tick shows the live totals, begins a new period
 * when due, and asks for a hang-up when a rule wants one. Texts, meter and period live in the
 * shared MonitorState, while the line flags are read afresh and may be ahead of the events.
 * startUp() must come first, as it loads that state and starts the timer that shutDown() stops.
 */
#include "monitor/monitor_controller.h"

#include <utility>
#include <vector>

#include "accounting/call_cap.h"
#include "history/record_rules.h"
#include "resources/strings.h"

namespace varnel {

namespace {

// How the history records a session that a rule of the tick hung up.
SessionEnd sessionEnd(CutReason reason) {
  switch (reason) {
    case CutReason::idle:
      return SessionEnd::idle;
    case CutReason::callCap:
      return SessionEnd::callCap;
    case CutReason::limit:
    case CutReason::none:
      break;
  }
  // The limit also stands in for no reason at all, though onTick() does not ask for that case.
  return SessionEnd::limit;
}

}  // namespace

void MonitorController::startUp() {
  p_.window.addTrayIcon();
  // Loaded before the texts are made, since showDuration() uses the stored time format.
  p_.store.loadAll(s_);
  showDuration(s_.meter.TotalTimeP, s_.texts.phoneTimeText);
  showDuration(s_.meter.TotalTimeI, s_.texts.netTimeText);
  showDuration(s_.meter.HangUpTime, s_.texts.limitTimeText);
  formatWatchTarget(s_.meter.ObsTime, s_.texts.watchTargetText);
  p_.watcher.startWatcher();
  s_.activeTimerId = p_.timer.startTimer(TickTimerId, TickIntervalMs);
  s_.advanced = p_.store.loadAdvanced();
}

void MonitorController::onTick() {
  // Copied before checkReset(), which works on the meter and the next reset date, so that the
  // history gets the finished period's figures and its old end date.
  const UsageMeter before = s_.meter;
  const DateKey nextBefore = s_.period.ResetDayNext;
  // Runs ahead of the totals and rules below, so that the first tick of a new period is judged by
  // that period's usage.
  const bool periodBegun = s_.period.checkReset(p_.clock.today(), s_.meter);
  if (periodBegun) {
    // Zero is shown only for a line that is down; one that is up gets its live total just below.
    if (!lineUp()) showDuration(0, s_.texts.phoneTimeText);
    if (!netUp()) showDuration(0, s_.texts.netTimeText);
    p_.store.saveReset(s_.period.ResetDayNext);
    if (p_.history) p_.history->periodReset(nextBefore, s_.period.ResetDayNext, before);
  }
  if (const bool up = lineUp()) {
    showDuration(s_.meter.liveTotal(LineKind::phone, p_.clock.tick(), up), s_.texts.phoneTimeText);
  }
  if (const bool up = netUp()) {
    showDuration(s_.meter.liveTotal(LineKind::net, p_.clock.tick(), up), s_.texts.netTimeText);
  }
  // One hang-up for whichever rules want it at this tick, told by the most specific.
  const Tick now = p_.clock.tick();
  // Both are needed: the flag can be up before onNetUp() has handled the event, and it is there
  // that the session opens and the idle rule restarts.
  const bool established = netUp() && s_.meter.netSessionOpen;
  // The three rules are evaluated at every tick, whichever wins, so the idle window keeps getting
  // its readings even while the limit or the cap is cutting.
  const CutReason reason =
      cutReason(s_.meter.limitReached(now, lineUp(), netUp()),
                callCapReached(s_.meter, s_.advanced.MaxCallTime, now, lineUp()),
                p_.idle != nullptr && p_.idle->idle(now, s_.advanced, established));
  std::optional<ConnectionHandle> cutOff;
  // Connections whose hang-up did not take are passed over here, so that the limit can go on to
  // another one instead of asking for the same one at every tick.
  if (reason == CutReason::limit) {
    cutOff =
        p_.line.hangUp(p_.notices ? p_.notices->untaken() : std::span<const ConnectionHandle>{});
  } else if (reason != CutReason::none) {
    cutOff = p_.line.hangUp();  // this call's rule: the first connection, whatever it did before
  }
  // Told whenever a rule wants the cut, even if hangUp() gave no handle.
  if (p_.history && reason != CutReason::none) p_.history->hangUpAsked(sessionEnd(reason));
  p_.window.refreshTexts(s_.texts);
  // Gets the same tick value the rules were judged by, so the figures in a notice match the
  // decision.
  if (p_.notices) p_.notices->afterTick(s_, now, lineUp(), netUp(), periodBegun, cutOff, reason);
}

void MonitorController::recordOpen(LineKind kind, Tick at,
                                   std::optional<ConnectionHandle> connection) {
  if (!p_.history) return;
  // Read from what the backend already holds: a session's start never waits on a service.
  ConnectionName name;
  if (p_.remote && connection) name = p_.remote->nameOf(*connection);
  // Passes the tick of the transition together with the present tick and UTC time, as the event
  // may be handled some time after it was seen.
  p_.history->opened(kind, at, p_.clock.tick(), p_.clock.utcMs(), std::move(name.name),
                     name.source);
}

void MonitorController::recordClose(LineKind kind, Tick at, std::optional<SessionEnd> ending) {
  if (!p_.history) return;
  p_.history->closed(kind, at, s_.meter.unit(kind), runningPeriodStart(s_.period, p_.clock.today()),
                     ending);
}

// The phone line comes up before the net session does, so the net text goes from no line to not
// connected until onNetUp() changes it.
void MonitorController::onLineUp(Tick seenAt, std::optional<ConnectionHandle> connection) {
  s_.meter.openSession(LineKind::phone, seenAt);
  recordOpen(LineKind::phone, seenAt, connection);
  s_.texts.phoneStatusText = strings::InCall;
  s_.texts.netStatusText = strings::NotConnected;
  p_.window.refreshTexts(s_.texts);
  p_.window.enableDisconnectButton(true);
}

void MonitorController::onLineDown(Tick seenAt) {
  // closeSession() gives the figure to show, and the total saved below already includes the
  // session just closed.
  showDuration(s_.meter.closeSession(LineKind::phone, seenAt), s_.texts.phoneTimeText);
  s_.texts.phoneStatusText = strings::NotConnected;
  s_.texts.netStatusText = strings::NoLine;
  p_.window.refreshTexts(s_.texts);
  p_.window.enableDisconnectButton(false);
  p_.store.saveTotal(LineKind::phone, s_.meter);
  recordClose(LineKind::phone, seenAt);
}

void MonitorController::onNetUp(Tick seenAt, std::optional<ConnectionHandle> connection) {
  s_.meter.openSession(LineKind::net, seenAt);
  recordOpen(LineKind::net, seenAt, connection);
  // The new session may run over another interface, so the old name and window must not carry
  // over.
  if (p_.idle) p_.idle->restart();
  s_.texts.netStatusText = strings::Connected;
  p_.window.refreshTexts(s_.texts);
}

void MonitorController::onNetDown(Tick seenAt) {
  showDuration(s_.meter.closeSession(LineKind::net, seenAt), s_.texts.netTimeText);
  s_.texts.netStatusText = strings::NotConnected;
  p_.window.refreshTexts(s_.texts);
  p_.store.saveTotal(LineKind::net, s_.meter);
  recordClose(LineKind::net, seenAt);
}

void MonitorController::handle(LineEvent e) {
  switch (e.kind) {
    case LineEvent::Kind::LineUp:
      onLineUp(e.seenAt, e.connection);
      break;
    case LineEvent::Kind::LineDown:
      onLineDown(e.seenAt);
      break;
    case LineEvent::Kind::NetUp:
      onNetUp(e.seenAt, e.connection);
      break;
    case LineEvent::Kind::NetDown:
      onNetDown(e.seenAt);
      break;
  }
}

void MonitorController::shutDown(SessionEnd ending) {
  p_.window.showClosingNotice();
  p_.window.removeTrayIcon();
  // No tick may run from here on, or it could ask for another hang-up or show texts during the
  // shutdown.
  p_.timer.killTimer(s_.activeTimerId);
  // A full pause, not the rest of it: the line gets time to drop before the watcher stops.
  if (p_.line.hangUpGuardActive(p_.clock.tick())) p_.clock.sleep(HangUpGuardMs);
  // Stopped before the sessions are closed, so that the loop below settles whatever is still open
  // on the meter.
  p_.watcher.stopWatcher();
  // A call still running is billed up to here like a finished one; should it go on after a
  // restart, it counts as a new session from then, so a restart never bills too little.
  const Tick now = p_.clock.tick();
  // Keeps which kinds were closed here, because the meter no longer shows them as open when the
  // history is told. With net and phone both running, the list holds net, then phone; with
  // neither, it stays empty and nothing is recorded.
  std::vector<LineKind> closed;
  for (const LineKind kind : {LineKind::net, LineKind::phone}) {
    if (s_.meter.sessionOpen(kind)) {
      s_.meter.closeSession(kind, now);
      closed.push_back(kind);
    }
  }
  // Stores the totals before the history hears of the sessions, the same order as when a line goes
  // down.
  p_.store.saveAll(s_);
  for (const LineKind kind : closed) recordClose(kind, now, ending);
  // Asked of the window while the closing notice is still up; the notice goes last, once
  // everything is stored.
  const WindowPos pos = p_.window.windowPosition();
  p_.store.saveWindowPos(pos.left, pos.top);
  p_.window.destroyClosingNotice();
}

}  // namespace varnel

/*
 * Asks for the password before exit and before either dialog opens, and turns a confirmed settings
 * dialog into monitor state, stored values and window texts. The two dialog commands work on a
 * copy taken after the gate and write back only on OK with the window still there. applySettings
 * fills the state first, so saving, history and texts all see the finished values.
 */
#include "dialogs/monitor_commands.h"

#include "accounting/display_texts.h"
#include "resources/strings.h"
#include "store/password.h"

namespace varnel {

SettingsData settingsData(const MonitorState& s) {
  SettingsData d;
  d.AdvTimeI = s.meter.AdvTimeI;
  d.AdvTimeP = s.meter.AdvTimeP;
  // A stored value outside 0..2 becomes an index that checks no button.
  d.FmtTime = static_cast<std::int32_t>(s.FmtTime);
  d.ObsTime = static_cast<std::int32_t>(s.meter.ObsTime);
  d.HangUpTime = s.meter.HangUpTime;
  d.passwordText = startingPasswordField(s.Password);
  d.ResetDay = s.period.ResetDay;
  d.TotalTimeI = s.meter.TotalTimeI;
  d.TotalTimeP = s.meter.TotalTimeP;
  return d;
}

void applySettings(const SettingsData& opened, SettingsData& confirmed, MonitorState& s,
                   ApplyParts p) {
  // An index of -1, no button checked, is stored as 4294967295, which settingsData casts back to
  // -1.
  s.FmtTime = static_cast<std::uint32_t>(confirmed.FmtTime);
  s.meter.ObsTime = static_cast<std::uint32_t>(confirmed.ObsTime);
  s.meter.HangUpTime = confirmed.HangUpTime;
  s.period.ResetDay = confirmed.ResetDay;
  s.meter.AdvTimeP = confirmed.AdvTimeP;
  s.meter.AdvTimeI = confirmed.AdvTimeI;

  if (!confirmed.passwordText.placeholder) {
    s.Password = makePasswordValue(confirmed.passwordText.text);
  }
  wipe(confirmed.passwordText.text);

  s.period.computeNextReset(p.clock.today());

  // Taken once the other meter fields are set, so the two meters handed to the history can differ
  // only in their totals.
  const UsageMeter before = s.meter;
  // Opened at 600 and left at 600, a live total now at 660 stays 660; changed to 500, it becomes
  // 500.
  if (confirmed.TotalTimeP != opened.TotalTimeP) s.meter.TotalTimeP = confirmed.TotalTimeP;
  if (confirmed.TotalTimeI != opened.TotalTimeI) s.meter.TotalTimeI = confirmed.TotalTimeI;

  p.store.saveAll(s);
  if (p.history) {
    p.history->corrected(before, s.meter, p.clock.utcMs(),
                         runningPeriodStart(s.period, p.clock.today()));
  }

  formatDuration(s.FmtTime, s.meter.TotalTimeP, s.texts.phoneTimeText);
  formatDuration(s.FmtTime, s.meter.TotalTimeI, s.texts.netTimeText);
  formatDuration(s.FmtTime, s.meter.HangUpTime, s.texts.limitTimeText);
  formatWatchTarget(s.meter.ObsTime, s.texts.watchTargetText);

  p.window.refreshTexts(s.texts);
}

bool MonitorCommands::passwordGate() {
  if (s_.Password.empty()) return true;
  std::string entry;
  // A nested exit may have ended the program while the dialog was open: that is a cancel.
  if (!p_.host.runPasswordDialog(entry) || p_.host.windowDestroyed()) {
    wipe(entry);
    return false;
  }
  // The outcome is kept so the typed text can be wiped before the message appears.
  const bool match = checkPassword(entry, s_.Password);
  wipe(entry);
  if (!match) p_.messages.show(strings::WrongPassword);
  return match;
}

void MonitorCommands::exitCommand() {
  // Checked before the gate, so a refused exit does not ask for the password.
  if (p_.line.hangUpGuardActive(p_.clock.tick())) {
    p_.messages.show(strings::ExitRefusedAfterHangUp);
    return;
  }
  if (!passwordGate()) return;
  p_.host.destroyWindow();
}

void MonitorCommands::advancedCommand() {
  if (!passwordGate()) return;
  const AdvancedData opened = advancedData(s_.advanced);
  AdvancedData data = opened;
  if (!p_.host.runAdvancedDialog(data) || p_.host.windowDestroyed()) return;
  s_.advanced = applyAdvanced(s_.advanced, opened, data);
  p_.store.saveAdvanced(s_.advanced);
}

void MonitorCommands::settingsCommand() {
  if (!passwordGate()) return;
  SettingsData data = settingsData(s_);
  // Copied before the dialog can change data; applySettings compares the totals against it.
  const SettingsData opened = data;
  if (!p_.host.runSettingsDialog(data) || p_.host.windowDestroyed()) {
    wipe(data.passwordText.text);
    return;
  }
  applySettings(opened, data, s_, {p_.clock, p_.store, p_.window, p_.history});
}

}  // namespace varnel

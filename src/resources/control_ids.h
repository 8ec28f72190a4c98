// The control ids of each template, by what the control holds or does. An id belongs to its
// template: 1024 and 1026 are "秒" buttons of the settings dialog and the hours and seconds
// fields of the time entry. The ids every dialog shares (OK, cancel) are in templates.h.
#pragma once

#include "resources/commands.h"

namespace varnel {

// Template 102, the monitor window.
namespace MonitorControl {
inline constexpr int phoneStatus = 1000;
inline constexpr int netStatus = 1001;
inline constexpr int phoneTime = 1002;
inline constexpr int netTime = 1003;
inline constexpr int limitTime = 1005;
inline constexpr int watchTarget = 1007;
// A button's id is the command it gives.
inline constexpr int settingsButton = static_cast<int>(command::settings);
inline constexpr int hangUpButton = static_cast<int>(command::hangUpButton);
}  // namespace MonitorControl

// Template 130, the settings dialog; each field is named after the value it holds.
namespace SettingsControl {
// The display format group, in the order of the TimeFormat values.
inline constexpr int FmtTimeSeconds = 1008;
inline constexpr int FmtTimeMinutes = 1009;
inline constexpr int FmtTimeHours = 1010;
// The watched kind group, in the order of the WatchTarget values.
inline constexpr int ObsTimeNone = 1011;
inline constexpr int ObsTimePhone = 1012;
inline constexpr int ObsTimeNet = 1013;
inline constexpr int AdvTimeP = 1014;
inline constexpr int AdvTimeI = 1015;
inline constexpr int TotalTimeP = 1016;
inline constexpr int TotalTimeI = 1017;
inline constexpr int HangUpTime = 1018;
inline constexpr int ResetDay = 1019;
inline constexpr int Password = 1020;
// The "秒" buttons that open the time entry for the field they are named after.
inline constexpr int TotalTimePButton = 1023;
inline constexpr int TotalTimeIButton = 1024;
inline constexpr int HangUpTimeButton = 1026;
}  // namespace SettingsControl

// Template 140, 詳細設定; each field is named after the value it holds.
namespace AdvancedControl {
// The warning thresholds, largest first: minutes and seconds before the end.
inline constexpr int warn1Minutes = 1100;
inline constexpr int warn1Seconds = 1101;
inline constexpr int warn2Minutes = 1102;
inline constexpr int warn2Seconds = 1103;
inline constexpr int warn3Minutes = 1104;
inline constexpr int warn3Seconds = 1105;
inline constexpr int IdleHangUpOn = 1106;
inline constexpr int IdleHangUpMinutes = 1107;
inline constexpr int IdleBytes = 1108;
inline constexpr int MaxCallTimeOn = 1109;
inline constexpr int MaxCallTimeMinutes = 1110;
inline constexpr int PricePerUnitP = 1111;
inline constexpr int PricePerUnitI = 1112;
}  // namespace AdvancedControl

// Template 160, the history window.
namespace HistoryControl {
inline constexpr int periods = 1101;
inline constexpr int calls = 1102;
inline constexpr int chart = 1103;
inline constexpr int saveCsv = 1104;
inline constexpr int saveAllCsv = 1105;
}  // namespace HistoryControl

// Template 131, the password dialog.
namespace PasswordControl {
inline constexpr int entry = 1020;
}  // namespace PasswordControl

// Template 152, the time entry.
namespace TimeEntryControl {
inline constexpr int hours = 1024;
inline constexpr int minutes = 1025;
inline constexpr int seconds = 1026;
}  // namespace TimeEntryControl

}  // namespace varnel

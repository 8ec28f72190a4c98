// The dialog templates as plain data: each control with its id, kind, style, text and rectangle
// in dialog units, in template order (the tab order of those with a tab stop). The builder in
// framework/template_dialog.h turns a table into a dialog; nothing here knows of any toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "resources/control_ids.h"
#include "resources/strings.h"

namespace varnel::templates {

// Control ids shared by every dialog.
inline constexpr int IdOk = 1;
// The Close buttons of the monitor and history windows carry this id too; those two windows have
// no control with IdOk.
inline constexpr int IdCancel = 2;
// A control that nothing refers to (labels, frames).
inline constexpr int IdNone = -1;

// A control has exactly one kind; what varies within a kind is set by the style bits. Each
// template here names at most one defaultPushButton, and the closing notice has none.
enum class Kind : std::uint8_t {
  pushButton,
  defaultPushButton,
  label,
  // Serves for display as well as entry: the monitor's fields are edits with the readOnly style.
  edit,
  radioButton,
  checkBox,
  groupBox,
  // The text holds a resource number written as digits, not a caption to show.
  icon,
  listView,  // rows of columns; the text holds the column heads, separated by tabs
  custom,    // an empty area that its dialog draws itself
};

// Control styles, or-ed together. Every text stands centred down in its control.
namespace style {
// Zero, so or-ing it in changes nothing. Such a control is left-aligned, has no tab stop and stays
// in the group begun before it.
inline constexpr std::uint32_t none = 0;
// Tab visits these controls in the order of their array entries, not by position on screen, so
// moving an entry changes the keyboard order even when its rectangle stays the same.
inline constexpr std::uint32_t tabStop = 1u << 0;
// Starts a group: a radio group runs from here to the next control that starts one.
inline constexpr std::uint32_t group = 1u << 1;
// Excludes right: no entry sets both, and a control with neither is left-aligned.
inline constexpr std::uint32_t centre = 1u << 2;  // text centred across
inline constexpr std::uint32_t right = 1u << 3;   // text right-aligned (left otherwise)
inline constexpr std::uint32_t border = 1u << 4;
// The fields that use it have no tab stop either, so Tab passes over them.
inline constexpr std::uint32_t readOnly = 1u << 5;
// The field scrolls when its text grows past its width; without it typing stops there.
inline constexpr std::uint32_t autoHScroll = 1u << 6;
inline constexpr std::uint32_t password = 1u << 7;    // typed characters show as masks
// Only the time entry adds this. The number fields of the settings and advanced dialogs go without
// it, so their text can hold characters other than digits and has to be checked when it is read.
inline constexpr std::uint32_t digitsOnly = 1u << 8;  // only digits can be typed
}  // namespace style

// Window styles of a dialog.
namespace window {
// These bits are numbered apart from those in the style namespace and overlap them: caption and
// style::tabStop are both 1. Both sets are plain std::uint32_t, so the compiler does not notice
// when one is used in place of the other.
inline constexpr std::uint32_t caption = 1u << 0;
inline constexpr std::uint32_t sysMenu = 1u << 1;  // with it the close box
inline constexpr std::uint32_t visible = 1u << 2;
// Its own taskbar entry while shown.
inline constexpr std::uint32_t appWindow = 1u << 3;
}  // namespace window

// The tables fill this by position. Swapping two of the four trailing numbers still compiles and
// only shows as a misplaced control.
struct Control {
  // IdNone may occur many times in one template, so such a control cannot be found by its id. A
  // control that code has to read or change needs an id of its own.
  int id;
  Kind kind;
  std::uint32_t style;
  // A view that owns nothing: the characters must outlive the template, which holds for the
  // literals of strings.h. It is empty for the edits, whose content is not part of the template.
  std::string_view text;
  // Left, top, width and height within the client area. The About box's OK button at 124, 36, 44,
  // 17 ends at 168 across and 53 down, inside the 178 by 59 area.
  int x, y, w, h;
};

// Ties a window's frame to its control table. It stays a constant expression, since it holds only
// numbers and views of static data.
struct DialogTemplate {
  int id;
  // Takes bits from the window namespace, not from style.
  std::uint32_t windowStyle;
  std::string_view caption;
  int x, y, w, h;  // the client area
  // Refers to one of the arrays in detail without copying it, so the array must have static
  // storage; a temporary would leave the span dangling. The span also lets tables of different
  // lengths share this one type.
  std::span<const Control> controls;
};

// The font every template names, 9 point.
inline constexpr std::string_view FontFamily = "ＭＳ Ｐゴシック";
// Dialog units are measured by the font, so another size or family rescales every rectangle along
// with the text.
inline constexpr int FontPointSize = 9;

// The icon a template's icon control shows, by resource number.
inline constexpr std::string_view AppIconText = "128";

namespace detail {

using namespace style;
namespace s = strings::dialog;
namespace monitor = MonitorControl;
namespace settings = SettingsControl;
namespace timeEntry = TimeEntryControl;
namespace advanced = AdvancedControl;

inline constexpr std::uint32_t monitorLabel = centre | group;
// Without a tab stop: these fields only show a state.
inline constexpr std::uint32_t statusField = border | readOnly | centre | autoHScroll;
// Right-aligned so that the three durations of the monitor, which share one left edge and one
// width, line up at their last digits.
inline constexpr std::uint32_t durationField = border | readOnly | right | autoHScroll;
// Leaves out autoHScroll, so the width of the field also limits how many digits can be typed.
// Narrowing such a field can shut out values that used to fit.
inline constexpr std::uint32_t numberField = border | tabStop | right;
// Scrolls, so that typing is stopped by the length limit alone and never silently by the width.
inline constexpr std::uint32_t passwordField = border | tabStop | password | autoHScroll;
// The first button of a radio group: it starts the group and is its tab stop.
inline constexpr std::uint32_t firstRadio = group | tabStop;

// The element type and the count are both deduced, so a new entry needs no count changed, but each
// one must spell out Control for the deduction to work.
inline constexpr std::array aboutBox{
    Control{IdNone, Kind::label, group, s::AboutTitle, 36, 12, 132, 10},
    Control{IdNone, Kind::label, group, s::AboutNotice, 36, 24, 100, 8},
    Control{IdOk, Kind::defaultPushButton, tabStop | group, s::Ok, 124, 36, 44, 17},
    Control{IdNone, Kind::icon, none, AppIconText, 8, 12, 20, 20},
};

// Three rows, 12 high, touch at y 4, 16 and 28, with the label, the status and the duration in
// columns. Tab runs from Close to Settings to the hang-up button, which is right to left on screen
// (x 80, 52, 24).
inline constexpr std::array monitorWindow{
    Control{IdCancel, Kind::defaultPushButton, tabStop, s::Close, 80, 44, 44, 16},
    Control{monitor::settingsButton, Kind::pushButton, tabStop, s::Settings, 52, 44, 24, 16},
    Control{IdNone, Kind::label, monitorLabel, s::Phone, 4, 4, 24, 12},
    Control{monitor::phoneStatus, Kind::edit, statusField, {}, 32, 4, 28, 12},
    Control{monitor::phoneTime, Kind::edit, durationField, {}, 60, 4, 64, 12},
    Control{IdNone, Kind::label, monitorLabel, s::Net, 4, 16, 24, 12},
    Control{monitor::netStatus, Kind::edit, statusField, {}, 32, 16, 28, 12},
    Control{monitor::netTime, Kind::edit, durationField, {}, 60, 16, 64, 12},
    Control{IdNone, Kind::label, monitorLabel, s::HangUp, 4, 28, 24, 12},
    Control{monitor::watchTarget, Kind::edit, statusField, {}, 32, 28, 28, 12},
    Control{monitor::limitTime, Kind::edit, durationField, {}, 60, 28, 64, 12},
    Control{monitor::hangUpButton, Kind::pushButton, tabStop, s::HangUp, 24, 44, 24, 16},
};

// Only a label: nothing here can be pressed or take the focus.
inline constexpr std::array closingNotice{
    Control{IdNone, Kind::label, centre | group, s::ClosingText, 4, 8, 104, 12},
};

// The order of entries carries meaning. Each radio group opens with firstRadio and ends at the
// next entry with the group style: the watched-kind label for the first, the format frame for the
// second. Radio buttons must stay between those two marks and keep the order of the texts indexed
// by ObsTime and FmtTime in strings.h. The unit beside a total or the limit is a push button,
// while beside a rounding unit the same word is a plain label.
inline constexpr std::array settingsDialog{
    Control{IdOk, Kind::defaultPushButton, tabStop, s::Ok, 116, 168, 44, 16},
    Control{IdCancel, Kind::pushButton, tabStop, s::Cancel, 164, 168, 44, 16},
    Control{IdNone, Kind::label, centre, s::StartDay, 16, 24, 24, 12},
    Control{settings::ResetDay, Kind::edit, numberField, {}, 44, 24, 28, 12},
    Control{IdNone, Kind::label, centre, s::Day, 72, 24, 16, 12},
    Control{IdNone, Kind::label, none, s::RoundingUnit, 16, 44, 72, 12},
    Control{IdNone, Kind::label, centre, s::Phone, 16, 60, 24, 12},
    Control{settings::AdvTimeP, Kind::edit, numberField, {}, 44, 60, 28, 12},
    Control{IdNone, Kind::label, centre, s::Seconds, 72, 60, 16, 12},
    Control{IdNone, Kind::label, centre, s::Net, 16, 76, 24, 12},
    Control{settings::AdvTimeI, Kind::edit, numberField, {}, 44, 76, 28, 12},
    Control{IdNone, Kind::label, centre, s::Seconds, 72, 76, 16, 12},
    Control{IdNone, Kind::label, none, s::TimeCorrection, 16, 96, 72, 12},
    Control{IdNone, Kind::label, centre, s::Phone, 16, 112, 24, 12},
    Control{settings::TotalTimeP, Kind::edit, numberField, {}, 44, 112, 28, 12},
    Control{settings::TotalTimePButton, Kind::pushButton, tabStop, s::Seconds, 72, 112, 16, 12},
    Control{IdNone, Kind::label, centre, s::Net, 16, 128, 24, 12},
    Control{settings::TotalTimeI, Kind::edit, numberField, {}, 44, 128, 28, 12},
    Control{settings::TotalTimeIButton, Kind::pushButton, tabStop, s::Seconds, 72, 128, 16, 12},
    Control{IdNone, Kind::groupBox, none, s::MeasurementGroup, 8, 8, 88, 152},
    Control{IdNone, Kind::label, centre, s::ConnectionTime, 116, 24, 28, 12},
    Control{settings::HangUpTime, Kind::edit, numberField, {}, 148, 24, 28, 12},
    Control{settings::HangUpTimeButton, Kind::pushButton, tabStop, s::Seconds, 176, 24, 16, 12},
    Control{settings::ObsTimeNone, Kind::radioButton, firstRadio, s::WatchOff, 116, 60, 76, 8},
    Control{settings::ObsTimePhone, Kind::radioButton, none, s::Phone, 116, 72, 76, 8},
    Control{settings::ObsTimeNet, Kind::radioButton, none, s::Net, 116, 84, 76, 8},
    Control{IdNone, Kind::label, group, s::WatchedKind, 116, 44, 76, 12},
    Control{IdNone, Kind::groupBox, none, s::HangUpGroup, 108, 8, 92, 92},
    Control{settings::FmtTimeSeconds, Kind::radioButton, firstRadio, s::Seconds, 116, 120, 76, 8},
    Control{settings::FmtTimeMinutes, Kind::radioButton, none, s::FormatMinutes, 116, 132, 76, 8},
    Control{settings::FmtTimeHours, Kind::radioButton, none, s::FormatHours, 116, 144, 76, 8},
    Control{IdNone, Kind::groupBox, group, s::FormatGroup, 108, 104, 92, 56},
    Control{IdNone, Kind::label, centre, s::ChangePassword, 8, 170, 52, 12},
    Control{settings::Password, Kind::edit, passwordField, {}, 64, 170, 32, 12},
};

// The entry stands before the buttons, so it leads the tab order.
inline constexpr std::array passwordDialog{
    Control{IdNone, Kind::label, centre, s::Password, 8, 8, 36, 12},
    Control{PasswordControl::entry, Kind::edit, passwordField, {}, 48, 8, 32, 12},
    Control{IdOk, Kind::defaultPushButton, tabStop, s::Ok, 8, 28, 40, 16},
    Control{IdCancel, Kind::pushButton, tabStop, s::Cancel, 52, 28, 40, 16},
};

// Fields and unit labels touch in one row: hours 8 to 24, its label to 44, minutes to 56, its
// label to 68, seconds to 80, its label to 92. Widening one means moving all that follow. OK and
// Cancel come before the fields in the tab order.
inline constexpr std::array timeEntryDialog{
    Control{IdOk, Kind::defaultPushButton, tabStop, s::Ok, 8, 28, 40, 16},
    Control{IdCancel, Kind::pushButton, tabStop, s::Cancel, 52, 28, 40, 16},
    Control{timeEntry::hours, Kind::edit, numberField | digitsOnly, {}, 8, 8, 16, 12},
    Control{IdNone, Kind::label, centre, s::Hours, 24, 8, 20, 12},
    Control{timeEntry::minutes, Kind::edit, numberField | digitsOnly, {}, 44, 8, 12, 12},
    Control{IdNone, Kind::label, centre, s::Minutes, 56, 8, 12, 12},
    Control{timeEntry::seconds, Kind::edit, numberField | digitsOnly, {}, 68, 8, 12, 12},
    Control{IdNone, Kind::label, centre, s::Seconds, 80, 8, 12, 12},
};

// Frames are stacked 4 units apart: the first covers 6 to 68, the next starts at 72, then 122 and
// 156. An added row therefore shifts everything below it and the template's height. The idle and
// call-cap rows read as sentences broken up by their fields, so their texts and positions must
// change together.
inline constexpr std::array advancedDialog{
    Control{IdNone, Kind::label, centre, s::FirstWarning, 16, 18, 28, 12},
    Control{advanced::warn1Minutes, Kind::edit, numberField, {}, 44, 18, 32, 12},
    Control{IdNone, Kind::label, centre, s::Minutes, 76, 18, 12, 12},
    Control{advanced::warn1Seconds, Kind::edit, numberField, {}, 88, 18, 20, 12},
    Control{IdNone, Kind::label, centre, s::SecondsBefore, 108, 18, 20, 12},
    Control{IdNone, Kind::label, centre, s::SecondWarning, 16, 34, 28, 12},
    Control{advanced::warn2Minutes, Kind::edit, numberField, {}, 44, 34, 32, 12},
    Control{IdNone, Kind::label, centre, s::Minutes, 76, 34, 12, 12},
    Control{advanced::warn2Seconds, Kind::edit, numberField, {}, 88, 34, 20, 12},
    Control{IdNone, Kind::label, centre, s::SecondsBefore, 108, 34, 20, 12},
    Control{IdNone, Kind::label, centre, s::ThirdWarning, 16, 50, 28, 12},
    Control{advanced::warn3Minutes, Kind::edit, numberField, {}, 44, 50, 32, 12},
    Control{IdNone, Kind::label, centre, s::Minutes, 76, 50, 12, 12},
    Control{advanced::warn3Seconds, Kind::edit, numberField, {}, 88, 50, 20, 12},
    Control{IdNone, Kind::label, centre, s::SecondsBefore, 108, 50, 20, 12},
    Control{IdNone, Kind::label, none, s::WarningUnused, 136, 18, 80, 12},
    Control{IdNone, Kind::groupBox, none, s::WarningGroup, 8, 6, 216, 62},
    Control{advanced::IdleHangUpOn, Kind::checkBox, tabStop, s::IdleHangUpOn, 16, 84, 200, 10},
    Control{advanced::IdleHangUpMinutes, Kind::edit, numberField, {}, 16, 100, 32, 12},
    Control{IdNone, Kind::label, centre, s::IdleMinutesFor, 48, 100, 52, 12},
    Control{advanced::IdleBytes, Kind::edit, numberField, {}, 100, 100, 44, 12},
    Control{IdNone, Kind::label, none, s::BytesPerMinuteOrLess, 148, 100, 68, 12},
    Control{IdNone, Kind::groupBox, none, s::IdleGroup, 8, 72, 216, 46},
    Control{advanced::MaxCallTimeOn, Kind::checkBox, tabStop, s::CallCapOn, 16, 135, 52, 10},
    Control{advanced::MaxCallTimeMinutes, Kind::edit, numberField, {}, 68, 134, 32, 12},
    Control{IdNone, Kind::label, none, s::CallCapMinutes, 104, 134, 60, 12},
    Control{IdNone, Kind::groupBox, none, s::CallCapGroup, 8, 122, 216, 30},
    Control{IdNone, Kind::label, centre, s::Phone, 16, 168, 24, 12},
    Control{advanced::PricePerUnitP, Kind::edit, numberField, {}, 40, 168, 36, 12},
    Control{IdNone, Kind::label, none, s::YenPerUnit, 80, 168, 32, 12},
    Control{IdNone, Kind::label, centre, s::Net, 116, 168, 28, 12},
    Control{advanced::PricePerUnitI, Kind::edit, numberField, {}, 144, 168, 36, 12},
    Control{IdNone, Kind::label, none, s::YenPerUnit, 184, 168, 32, 12},
    Control{IdNone, Kind::groupBox, none, s::PriceGroup, 8, 156, 216, 30},
    Control{IdOk, Kind::defaultPushButton, tabStop, s::Ok, 128, 194, 44, 16},
    Control{IdCancel, Kind::pushButton, tabStop, s::Cancel, 176, 194, 44, 16},
};

// The tabs in the head texts set the columns: six for the periods, seven for the calls. Code that
// fills the rows has to keep to the same order. The chart has no tab stop, so Tab goes from the
// periods straight to the calls.
inline constexpr std::array historyWindow{
    Control{HistoryControl::periods, Kind::listView, tabStop | border,
            strings::history::PeriodsHead, 4, 4, 372, 64},
    Control{HistoryControl::chart, Kind::custom, border, {}, 4, 72, 372, 84},
    Control{HistoryControl::calls, Kind::listView, tabStop | border, strings::history::CallsHead, 4,
            160, 372, 92},
    Control{HistoryControl::saveCsv, Kind::pushButton, tabStop, strings::history::SaveCsv, 4, 256,
            64, 16},
    Control{HistoryControl::saveAllCsv, Kind::pushButton, tabStop, strings::history::SaveAllCsv, 72,
            256, 108, 16},
    Control{IdCancel, Kind::defaultPushButton, tabStop, s::Close, 332, 256, 44, 16},
};

// Says only that there is a title bar with a close box. The monitor and history windows build on
// it as well, and no field of DialogTemplate tells whether a dialog is modal.
inline constexpr std::uint32_t modalDialog = window::caption | window::sysMenu;

}  // namespace detail

inline constexpr DialogTemplate AboutBox{
    100, detail::modalDialog, strings::dialog::AboutCaption, 0, 0, 178, 59, detail::aboutBox};
// The client area ends 3 units past the Close button: 80 + 44 + 3 = 127 across and 44 + 16 + 3 =
// 63 down.
inline constexpr DialogTemplate MonitorWindow{102,
                                              detail::modalDialog | window::appWindow,
                                              strings::dialog::MonitorCaption,
                                              0,
                                              0,
                                              127,
                                              63,
                                              detail::monitorWindow};
// Has no sysMenu, hence no close box; with no button in the table either, the template gives the
// user no control to dismiss it.
inline constexpr DialogTemplate ClosingNotice{
    129, window::caption, strings::dialog::ClosingCaption, 0, 0, 111, 27, detail::closingNotice};
inline constexpr DialogTemplate SettingsDialog{
    130, detail::modalDialog,   strings::dialog::SettingsCaption, 0, 0, 217,
    191, detail::settingsDialog};
// The height leaves 8 units under the buttons, which end at 194 + 16 = 210.
inline constexpr DialogTemplate AdvancedDialog{
    140, detail::modalDialog,   strings::dialog::AdvancedCaption, 0, 0, 232,
    218, detail::advancedDialog};
inline constexpr DialogTemplate PasswordDialog{
    131, detail::modalDialog,   strings::dialog::PasswordCaption, 0, 0, 101,
    47,  detail::passwordDialog};
// Non-modal, beside the monitor window.
inline constexpr DialogTemplate HistoryWindow{160,
                                              detail::modalDialog | window::appWindow,
                                              strings::history::Caption,
                                              0,
                                              0,
                                              380,
                                              276,
                                              detail::historyWindow};
// Same client size and button rectangles as the password dialog, though each has its own table, so
// a change to one does not reach the other.
inline constexpr DialogTemplate TimeEntryDialog{
    152, detail::modalDialog,    strings::dialog::TimeEntryCaption, 0, 0, 101,
    47,  detail::timeEntryDialog};

}  // namespace varnel::templates

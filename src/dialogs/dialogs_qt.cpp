#include "dialogs/dialogs_qt.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace varnel {
namespace {

using templates::IdOk;

// Runs a dialog made on the heap, so that one its owner took with it is never deleted twice;
// one that went that way counts as cancelled. `take` reads a dialog that ended with OK.
template <class Dialog, class Take>
bool runModal(Dialog* dialog, Take take) {
  const QPointer<Dialog> guard(dialog);
  const bool ok = dialog->doModal() == IdOk && !guard.isNull();
  if (ok) take(*dialog);
  delete guard.data();
  return ok;
}

}  // namespace

void wipeField(QLineEdit* field) {
  if (field == nullptr) return;
  // text() shares the field's own buffer; writing through it overwrites the characters where
  // the field keeps them, before clear() lets the buffer go.
  const QString text = field->text();
  // A text the program set from a literal lives in read-only storage; typed text never does.
  if (text.data_ptr().isMutable()) {
    std::fill_n(const_cast<QChar*>(text.constData()), text.size(), QChar(u'\0'));
  }
  field->clear();
}

PasswordDialog::PasswordDialog(MessageBox& messages, QWidget* owner)
    : TemplateDialog(templates::PasswordDialog, messages, owner) {}

PasswordDialog::~PasswordDialog() {
  wipeField(control<QLineEdit>(PasswordControl::entry));
  wipe(entry);
}

void PasswordDialog::exchange(DataExchange& dx) {
  dx.text(PasswordControl::entry, entry, PasswordMaxBytes);
}

TimeEntryDialog::TimeEntryDialog(Duration& d, MessageBox& messages, QWidget* owner)
    : TemplateDialog(templates::TimeEntryDialog, messages, owner), d_(d) {}

void TimeEntryDialog::exchange(DataExchange& dx) {
  TimeEntryControls shown = dx.saving() ? TimeEntryControls{} : loadTimeEntry(d_);
  dx.text(TimeEntryControl::hours, shown.hours);
  dx.text(TimeEntryControl::minutes, shown.minutes);
  dx.text(TimeEntryControl::seconds, shown.seconds);
  if (dx.saving()) dx.check(saveTimeEntry(shown, d_));
}

SettingsDialog::SettingsDialog(SettingsData& values, MessageBox& messages, QWidget* owner)
    : TemplateDialog(templates::SettingsDialog, messages, owner), data_(values) {
  password_ = control<QLineEdit>(SettingsControl::Password);
  if (password_ == nullptr) return;
  if (auto* validator =
          dynamic_cast<FieldValidator*>(const_cast<QValidator*>(password_->validator()))) {
    validator->maxBytes = PasswordMaxBytes;
  }
  // Keys, input methods and the paste shortcut drop the placeholder before they edit; the
  // menu and drops, which could add to it, are off.
  password_->installEventFilter(this);
  password_->setContextMenuPolicy(Qt::NoContextMenu);
  password_->setAcceptDrops(false);
  // Any other edit that still finds the placeholder empties the field.
  connect(password_, &QLineEdit::textEdited, this, [this] {
    if (!placeholder_) return;
    placeholder_ = false;
    wipeField(password_);
  });
}

SettingsDialog::~SettingsDialog() {
  wipeField(password_);
}

void SettingsDialog::exchange(DataExchange& dx) {
  SettingsControls shown = dx.saving() ? SettingsControls{} : loadSettings(data_);
  bind(dx, shown);
  if (dx.saving()) dx.check(saveSettings(shown, data_));
}

void SettingsDialog::bind(DataExchange& dx, SettingsControls& shown) {
  namespace c = SettingsControl;
  dx.text(c::AdvTimeI, shown.AdvTimeI);
  dx.text(c::AdvTimeP, shown.AdvTimeP);
  // A radio group by its first button.
  dx.checks(c::FmtTimeSeconds, shown.FmtTime);
  dx.checks(c::ObsTimeNone, shown.ObsTime);
  dx.text(c::HangUpTime, shown.HangUpTime);
  dx.text(c::Password, shown.passwordText.text);
  // Whether the field still shows the placeholder is known to the dialog, not to the field.
  if (dx.saving()) {
    shown.passwordText.placeholder = placeholder_;
  } else {
    placeholder_ = shown.passwordText.placeholder;
  }
  dx.text(c::ResetDay, shown.ResetDay);
  dx.text(c::TotalTimeI, shown.TotalTimeI);
  dx.text(c::TotalTimeP, shown.TotalTimeP);
}

void SettingsDialog::command(int commandId) {
  switch (commandId) {
    case SettingsControl::TotalTimePButton:
    case SettingsControl::TotalTimeIButton:
    case SettingsControl::HangUpTimeButton:
      timeEntryButton(commandId, data_, *this);
      return;
    default:
      TemplateDialog::command(commandId);
  }
}

SettingsControls SettingsDialog::readControls() {
  SettingsControls shown;
  DataExchange read(*this, true);
  bind(read, shown);
  return shown;
}

void SettingsDialog::showControls(const SettingsControls& controls) {
  SettingsControls shown = controls;
  DataExchange load(*this, false);
  bind(load, shown);
}

void SettingsDialog::reportFault(const FieldFault& fault) {
  showFault(fault);
}

bool SettingsDialog::runTimeEntry(Duration& d) {
  Duration entered = d;
  return runModal(new TimeEntryDialog(entered, messages(), this),
                  [&](TimeEntryDialog&) { d = entered; });
}

void SettingsDialog::dropPlaceholder() {
  placeholder_ = false;
  password_->clear();
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == password_ && placeholder_) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool shortcut = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
      const bool typesText = !shortcut && !key->text().isEmpty() && key->text().front().isPrint();
      if (typesText || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
          key->matches(QKeySequence::Paste)) {
        dropPlaceholder();
      }
    } else if (event->type() == QEvent::InputMethod &&
               !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) {
      dropPlaceholder();
    }
  }
  return TemplateDialog::eventFilter(watched, event);
}

AdvancedDialog::AdvancedDialog(AdvancedData& values, MessageBox& messages, QWidget* owner)
    : TemplateDialog(templates::AdvancedDialog, messages, owner), data_(values) {}

void AdvancedDialog::exchange(DataExchange& dx) {
  namespace c = AdvancedControl;
  AdvancedControls shown = dx.saving() ? AdvancedControls{} : loadAdvanced(data_);
  for (std::size_t i = 0; i < WarningRows; ++i) {
    dx.text(WarnMinutesControls[i], shown.warnMinutes[i]);
    dx.text(WarnSecondsControls[i], shown.warnSeconds[i]);
  }
  dx.checkBox(c::IdleHangUpOn, shown.idleOn);
  dx.text(c::IdleHangUpMinutes, shown.idleMinutes);
  dx.text(c::IdleBytes, shown.IdleBytes);
  dx.checkBox(c::MaxCallTimeOn, shown.capOn);
  dx.text(c::MaxCallTimeMinutes, shown.capMinutes);
  dx.text(c::PricePerUnitP, shown.PricePerUnitP);
  dx.text(c::PricePerUnitI, shown.PricePerUnitI);
  if (dx.saving()) dx.check(saveAdvanced(shown, data_));
}

bool QtCommandHost::runPasswordDialog(std::string& entry) {
  return runModal(new PasswordDialog(messages_, owner_()),
                  [&](PasswordDialog& dialog) { entry.assign(dialog.entry); });
}

bool QtCommandHost::runSettingsDialog(SettingsData& data) {
  return runModal(new SettingsDialog(data, messages_, owner_()), [](SettingsDialog&) {});
}

bool QtCommandHost::runAdvancedDialog(AdvancedData& data) {
  return runModal(new AdvancedDialog(data, messages_, owner_()), [](AdvancedDialog&) {});
}

void QtCommandHost::destroyWindow() {
  if (destroyed_) return;
  destroyed_ = true;
  // The open dialogs and message boxes go first, as windows owned by the monitor do; the
  // commands waiting on them then see a cancel.
  const QWidget* window = owner_();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog != nullptr && dialog != window && dialog->isVisible()) {
      dialog->reject();
    }
  }
  destroy_();
}

}  // namespace varnel

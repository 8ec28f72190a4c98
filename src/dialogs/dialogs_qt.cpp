#include "dialogs/dialogs_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace varnel {
namespace {

using templates::IdOk;

// The message, then the focus on the faulty control with its whole text selected.
void showFault(TemplateDialog& dialog, const FieldFault& fault) {
  dialog.messages().show(fault.failure.text);
  QWidget* control = dialog.control(fault.control);
  if (control == nullptr) return;
  control->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

std::array<bool, 3> checkedStates(const TemplateDialog& dialog, int firstId) {
  std::array<bool, 3> checked{};
  const std::vector<QWidget*> group = dialog.radioGroup(firstId);
  for (std::size_t i = 0; i < checked.size() && i < group.size(); ++i) {
    const auto* button = qobject_cast<QAbstractButton*>(group[i]);
    checked[i] = button != nullptr && button->isChecked();
  }
  return checked;
}

void setCheckedStates(TemplateDialog& dialog, int firstId, const std::array<bool, 3>& checked) {
  int index = radioIndex(checked);
  DataExchange load(dialog, false);
  load.radio(firstId, index);
}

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

bool TimeEntryDialog::initDialog() {
  const TimeEntryControls c = loadTimeEntry(d_);
  setControlText(TimeEntryControl::hours, c.hours);
  setControlText(TimeEntryControl::minutes, c.minutes);
  setControlText(TimeEntryControl::seconds, c.seconds);
  return true;
}

void TimeEntryDialog::command(int commandId) {
  if (commandId == IdOk) {
    const TimeEntryControls c{controlText(TimeEntryControl::hours),
                              controlText(TimeEntryControl::minutes),
                              controlText(TimeEntryControl::seconds)};
    if (const std::optional<FieldFault> fault = saveTimeEntry(c, d_)) {
      showFault(*this, *fault);
      return;
    }
  }
  TemplateDialog::command(commandId);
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

bool SettingsDialog::initDialog() {
  showControls(loadSettings(data_));
  return true;
}

void SettingsDialog::command(int commandId) {
  switch (commandId) {
    case IdOk:
      if (settingsOk(data_, *this)) TemplateDialog::command(IdOk);
      return;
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
  namespace c = SettingsControl;
  SettingsControls s;
  s.AdvTimeI = controlText(c::AdvTimeI);
  s.AdvTimeP = controlText(c::AdvTimeP);
  s.FmtTime = checkedStates(*this, c::FmtTimeSeconds);
  s.ObsTime = checkedStates(*this, c::ObsTimeNone);
  s.HangUpTime = controlText(c::HangUpTime);
  s.passwordText = {controlText(c::Password), placeholder_};
  s.ResetDay = controlText(c::ResetDay);
  s.TotalTimeI = controlText(c::TotalTimeI);
  s.TotalTimeP = controlText(c::TotalTimeP);
  return s;
}

void SettingsDialog::showControls(const SettingsControls& s) {
  namespace c = SettingsControl;
  setControlText(c::AdvTimeI, s.AdvTimeI);
  setControlText(c::AdvTimeP, s.AdvTimeP);
  setCheckedStates(*this, c::FmtTimeSeconds, s.FmtTime);
  setCheckedStates(*this, c::ObsTimeNone, s.ObsTime);
  setControlText(c::HangUpTime, s.HangUpTime);
  setControlText(c::Password, s.passwordText.text);
  placeholder_ = s.passwordText.placeholder;
  setControlText(c::ResetDay, s.ResetDay);
  setControlText(c::TotalTimeI, s.TotalTimeI);
  setControlText(c::TotalTimeP, s.TotalTimeP);
}

void SettingsDialog::reportFault(const FieldFault& fault) {
  showFault(*this, fault);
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

bool QtCommandHost::runPasswordDialog(std::string& entry) {
  return runModal(new PasswordDialog(messages_, owner_()),
                  [&](PasswordDialog& dialog) { entry.assign(dialog.entry); });
}

bool QtCommandHost::runSettingsDialog(SettingsData& data) {
  return runModal(new SettingsDialog(data, messages_, owner_()), [](SettingsDialog&) {});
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

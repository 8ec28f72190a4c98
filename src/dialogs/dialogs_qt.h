// The password, settings and time-entry dialogs on the dialog builder, and the command host
// that opens them for the commands. The exchanges themselves are the plain functions of
// settings_exchange.h; these classes only bind each control to what it shows (DataExchange).
#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include "dialogs/advanced_exchange.h"
#include "dialogs/monitor_commands.h"
#include "dialogs/settings_exchange.h"
#include "framework/template_dialog.h"

class QLineEdit;

namespace varnel {

// Template 131: one masked entry of at most 8 bytes of code page 932.
class PasswordDialog final : public TemplateDialog {
 public:
  PasswordDialog(MessageBox& messages, QWidget* owner);
  // The typed text goes with the dialog: the entry and the field's buffer are overwritten.
  ~PasswordDialog() override;

  std::string entry;

 protected:
  void exchange(DataExchange& dx) override;
};

// Template 152 on `d`: hours, minutes and seconds.
class TimeEntryDialog final : public TemplateDialog {
 public:
  TimeEntryDialog(Duration& d, MessageBox& messages, QWidget* owner);

 protected:
  void exchange(DataExchange& dx) override;

 private:
  Duration& d_;
};

// Template 130 on `data`, which it changes in place.
class SettingsDialog final : public TemplateDialog, public SettingsDialogSide {
 public:
  SettingsDialog(SettingsData& values, MessageBox& messages, QWidget* owner);
  ~SettingsDialog() override;
  void command(int id) override;

  SettingsControls readControls() override;
  void showControls(const SettingsControls& controls) override;
  void reportFault(const FieldFault& fault) override;
  bool runTimeEntry(Duration& d) override;

 protected:
  void exchange(DataExchange& dx) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the controls show, moved in either direction, in exchange order.
  void bind(DataExchange& dx, SettingsControls& shown);
  void dropPlaceholder();

  SettingsData& data_;
  QLineEdit* password_ = nullptr;
  bool placeholder_ = false;
};

// Template 140, 詳細設定, on `data`, which it changes in place.
class AdvancedDialog final : public TemplateDialog {
 public:
  AdvancedDialog(AdvancedData& values, MessageBox& messages, QWidget* owner);

 protected:
  void exchange(DataExchange& dx) override;

 private:
  AdvancedData& data_;
};

// Opens the dialogs over the monitor window for the commands.
class QtCommandHost final : public CommandHost {
 public:
  // `destroy` runs the window's destruction: shutDown, then the end of the event loop.
  QtCommandHost(MessageBox& messages, std::function<QWidget*()> owner,
                std::function<void()> destroy)
      : messages_(messages), owner_(std::move(owner)), destroy_(std::move(destroy)) {}

  bool runPasswordDialog(std::string& entry) override;
  bool runSettingsDialog(SettingsData& data) override;
  bool runAdvancedDialog(AdvancedData& data) override;
  void destroyWindow() override;
  bool windowDestroyed() const override { return destroyed_; }

 private:
  MessageBox& messages_;
  std::function<QWidget*()> owner_;
  std::function<void()> destroy_;
  bool destroyed_ = false;
};

// Overwrites the field's text where the field keeps it, then empties the field.
void wipeField(QLineEdit* field);

}  // namespace varnel

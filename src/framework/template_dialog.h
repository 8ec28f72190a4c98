// The one dialog builder: a template table (resources/templates.h) becomes a QDialog with its
// widgets placed in dialog units of the template font, the tab order of the template, its radio
// groups, its default button and the keys of a dialog.
//
// Usage, as the dialogs of dialogs/ are built. A dialog's rules are plain functions beside it,
// testable without a widget: its load gives what the controls show for its values, its save
// reads those texts back into the values in a fixed order and names the first fault. The
// dialog class binds each control to that text and hands the fault on:
//
//   class TimeEntryDialog final : public TemplateDialog {
//    public:
//     TimeEntryDialog(Duration& d, MessageBox& messages, QWidget* owner)
//         : TemplateDialog(templates::TimeEntryDialog, messages, owner), d_(d) {}
//
//    protected:
//     // The load when the dialog opens, the save at OK. A fault shows its message, puts the
//     // focus on its control with the text selected, and the dialog stays open.
//     void exchange(DataExchange& dx) override {
//       TimeEntryControls shown = dx.saving() ? TimeEntryControls{} : loadTimeEntry(d_);
//       dx.text(TimeEntryControl::hours, shown.hours);
//       dx.text(TimeEntryControl::minutes, shown.minutes);
//       dx.text(TimeEntryControl::seconds, shown.seconds);
//       if (dx.saving()) dx.check(saveTimeEntry(shown, d_));
//     }
//     // Own buttons: override command(id) and pass the rest on to TemplateDialog::command.
//
//    private:
//     Duration& d_;
//   };
//
//   Duration d = splitDuration(limit);
//   TimeEntryDialog dialog(d, messages, owner);
//   if (dialog.doModal() == templates::IdOk) limit = joinDuration(d);
//
// Radio groups go by their first button: dx.checks(firstId, states); a check box by its id:
// dx.checkBox(id, checked). A dialog whose exchange
// is no more than a value and its rule binds it in one call: dx.number(id, value, min, max),
// dx.radio(firstId, index), or dx.text(id, value, maxBytes), which counts code page 932 bytes
// and limits typing and pasting to them (the password dialog).
//
// A window that exists from the start but may never be seen is constructed with
// Building::whenFirstUsed: its font, size and controls are made by build(), which create() and
// doModal() run first, so until then it costs what an empty window costs.
//
// doModal() runs initDialog() (by default the load exchange), places the dialog by the
// centring rule and runs it modally over its owner (window-modal, so only the owner is
// blocked; without an owner the whole application is). It gives IdOk after a save without a
// failure, IdCancel for the cancel button, Escape and the close box. Enter presses the focused
// push button, otherwise the default one. A modeless dialog: create(), then show().
// controlText / setControlText read and write a control's text (only written when it
// differs); control<T>(id) gives the widget.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data_exchange.h"
#include "framework/message_box.h"
#include "resources/templates.h"

class QButtonGroup;
class QFont;
class QIcon;
class QMoveEvent;
class QShowEvent;
class QTreeWidget;
class QLineEdit;

namespace varnel {

// Pixels per 4 horizontal and per 8 vertical dialog units: the average width of the 52 Latin
// letters of the font (rounded), and the font's height; both grown alike when 4 units across
// would not hold one of the font's digits and a pixel more.
struct DialogBase {
  int x = 0;
  int y = 0;
};

// The template font, "ＭＳ Ｐゴシック" 9 pt. Machines without it get a Japanese P-Gothic face
// (IPAPGothic and others) through Qt's substitution table, set up on the first call.
QFont dialogFont();
DialogBase dialogBase(const QFont& font);
// A rectangle in dialog units to pixels, each side rounded as the platform does.
QRect toPixels(const DialogBase& base, int x, int y, int w, int h);

// What a window manager may do with a template's window and what it draws around it, as X11's
// _MOTIF_WM_HINTS say it (flags, functions, decorations): moving, and closing with a system
// menu; a title with a caption, the window menu with a system menu. No template can be
// resized, minimised or maximised.
struct MotifHints {
  std::uint32_t flags = 0;
  std::uint32_t functions = 0;
  std::uint32_t decorations = 0;
  friend bool operator==(const MotifHints&, const MotifHints&) = default;
};
MotifHints motifHints(std::uint32_t windowStyle);
// Gives each column of a list view the width of its header or of the widest of its texts, as
// the list's style draws them in its font, so the columns neither cramp nor move as rows come.
// The last column takes what the list has left; where the list cannot hold them all, every
// column keeps its width and the list scrolls across.
void fitColumns(QTreeWidget& list, std::span<const QStringList> widest);
// Icon resource `number` (templates::AppIconText and the like) in every size it comes in.
QIcon resourceIcon(std::string_view number);

// What the user can type or paste into an edit control: at most maxBytes code page 932 bytes
// (cp932Length; 0 for no limit), only digits, and, for a field that does not scroll, only what
// fits its width. What goes past a limit is dropped from the end of the insertion, so a paste
// stops there. Texts the program sets (setControlText) are not cut.
class FieldValidator final : public QValidator {
 public:
  // Owned by the field.
  explicit FieldValidator(QLineEdit& field);
  State validate(QString& input, int& pos) const override;

  std::size_t maxBytes = 0;
  bool digitsOnly = false;
  bool fitWidth = false;

 private:
  bool fits(const QString& text) const;

  QLineEdit& field_;
  QString shown_;  // the field's text before the change being validated
};

class TemplateDialog;

// The data exchange of one direction, bound to a dialog's widgets: the load shows the values
// in their controls, the save reads them back, in the order of the calls. What a value may be
// and which message it fails with are plain rules: those of data_exchange.h and each dialog's
// own load and save beside it; this only moves texts and checked states and shows a fault.
// After a fault every further call does nothing.
class DataExchange {
 public:
  DataExchange(TemplateDialog& dialog, bool save) : dialog_(dialog), save_(save) {}

  bool saving() const { return save_; }
  bool failed() const { return failed_; }

  // What a control shows: the text of a field, the checked states of the radio group starting
  // at firstId (one per button, in template order; the load clears a button with no state).
  void text(int id, std::string& shown);
  void checks(int firstId, std::span<bool> checked);

  // A value and its rule in one call, for a dialog whose exchange is no more than that.
  // An unsigned number in an edit control, checked against min..max on save.
  void number(int id, std::uint32_t& value, std::uint32_t min, std::uint32_t max);
  // A text of at most maxBytes (cp932Length): the load also limits typing and pasting to them.
  void text(int id, std::string& value, std::size_t maxBytes);
  // The index of the checked button of the radio group starting at firstId, -1 when none is;
  // the load checks the button with that index and clears the others.
  void radio(int firstId, int& index);
  // Whether a check box is checked.
  void checkBox(int id, bool& checked);

  // The outcome of a save: a fault ends the exchange and is shown by the dialog.
  void check(const std::optional<FieldFault>& fault);

 private:
  TemplateDialog& dialog_;
  bool save_;
  bool failed_ = false;
};

class TemplateDialog : public QDialog {
 public:
  enum class Building { atOnce, whenFirstUsed };

  TemplateDialog(const templates::DialogTemplate& dialogTemplate, MessageBox& messages,
                 QWidget* owner = nullptr, Building building = Building::atOnce);
  ~TemplateDialog() override;

  // The font, the size and the controls; does nothing once they are made.
  void build();
  bool built() const { return built_; }

  // Modal run: gives IdOk or IdCancel.
  int doModal();
  // Modeless creation: initialisation and centring; shown only when the template says so.
  void create();

  // The exchange in one direction; false when a value failed (the dialog then shows why).
  bool updateData(bool save);
  // A push button, Enter or Escape: IdOk runs the save and closes, IdCancel closes.
  virtual void command(int id);

  QWidget* control(int id) const;
  template <class Widget>
  Widget* control(int id) const {
    return qobject_cast<Widget*>(control(id));
  }
  std::string controlText(int id) const;
  // Replaces the text only when it differs, so an unchanged field is not repainted.
  void setControlText(int id, std::string_view text);
  // A value that failed: its message, then the focus on its control with the whole text
  // selected. The dialog stays open.
  void showFault(const FieldFault& fault);

  const templates::DialogTemplate& dialogTemplate() const { return template_; }
  const DialogBase& base() const { return base_; }
  MessageBox& messages() { return messages_; }
  // The radio buttons of the group starting at firstId, in template order.
  std::vector<QWidget*> radioGroup(int firstId) const;

 protected:
  // Both directions of the dialog's data, in its order.
  virtual void exchange(DataExchange&) {}
  // Runs once as the dialog first opens, before it is shown: by default the load exchange. False
  // when it placed the focus itself.
  virtual bool initDialog();

  // The window has moved; also called when the centring moved a hidden window, which Qt tells
  // only once it is shown.
  virtual void moved() {}

  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void initialise();
  void centre();

  const templates::DialogTemplate& template_;
  MessageBox& messages_;
  DialogBase base_;
  bool built_ = false;
  std::vector<QWidget*> controls_;  // in template order, one per control
  std::vector<QButtonGroup*> groups_;
};

}  // namespace varnel

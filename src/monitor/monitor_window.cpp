#include "monitor/monitor_window.h"

#include <malloc.h>

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "monitor/qt_tray.h"
#include "monitor/window_position.h"
#include "resources/control_ids.h"
#include "resources/icons/icon_pixels.h"
#include "resources/templates.h"

namespace varnel {

namespace {

// How long the closing notice may take to come up on the screen before it is painted anyway.
constexpr int NoticeExposeWaitMs = 1000;

// Shows a window and paints it before returning. The window system has to map it first; while
// waiting, only what the window system sends is handled, no input and nothing the program
// posts to itself that the shutdown has not already shut off.
void showPainted(QWidget& window) {
  window.show();
  QElapsedTimer waited;
  waited.start();
  while (window.windowHandle() != nullptr && !window.windowHandle()->isExposed() &&
         waited.elapsed() < NoticeExposeWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  window.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

MonitorWindow::MonitorWindow(MonitorState& state, SettingsStore& store, MessageBox& messages,
                             CommandTarget& commands)
    : TemplateDialog(templates::MonitorWindow, messages, nullptr, Building::whenFirstUsed),
      state_(state),
      store_(store),
      commands_(commands) {
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
  QObject::connect(about, &QShortcut::activated, this,
                   [this] { commands_.command(command::about); });
  // F2 opens the usage history, as the tray menu's 利用履歴 does.
  auto* history = new QShortcut(QKeySequence(Qt::Key_F2), this);
  QObject::connect(history, &QShortcut::activated, this,
                   [this] { commands_.command(command::history); });
}

MonitorWindow::~MonitorWindow() {
  delete notice_.data();
}

MonitorWindow& MonitorWindow::ensureBuilt() {
  if (built()) return *this;
  // A line edit lays out its first, empty text in the application's font before it takes the
  // window's, and the face it loads for that stays loaded for the whole run (a quarter of a
  // megabyte) though nothing is ever shown in it. Made under the window's font, the fields
  // load no other face; the rest of the program keeps the application's.
  const QFont application = QApplication::font();
  QApplication::setFont(dialogFont());
  build();
  QApplication::setFont(application);
  create();
  return *this;
}

bool MonitorWindow::initDialog() {
  refreshTexts(state_.texts);
  // The large icon, in the sizes a window manager shows it at, from its built-in pixels: read
  // from its PNGs, the decoder's code would stay resident for the whole run. The About item
  // lives on F1 (see the constructor).
  QIcon icon;
  for (const IconPicture& picture : WindowIconPictures) {
    icon.addPixmap(QPixmap::fromImage(iconImage(picture)));
  }
  setWindowIcon(icon);
  restorePosition();
  state_.positionRestored = true;
  // Disabled at the start; built later, the button shows what the line has done since.
  enableDisconnectButton(hangUpEnabled_);
  return true;
}

void MonitorWindow::restorePosition() {
  const QRect outer = frameGeometry();
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return;
  const QRect screen = primary->geometry();
  const WindowPos at = clampToScreen(store_.loadWindowPos(), outer.width(), outer.height(),
                                     screen.width(), screen.height());
  move(at.left, at.top);
}

void MonitorWindow::moved() {
  if (!state_.positionRestored) return;
  if (!frameClamped_ && isVisible() && frameGeometry().size() != size()) {
    // The window manager's frame is known only once the window is on the screen; the restore
    // could count only the client area. Pull the whole frame onto the screen once.
    frameClamped_ = true;
    const QRect outer = frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const WindowPos at = clampToScreen({outer.left(), outer.top()}, outer.width(), outer.height(),
                                       screen.width(), screen.height());
    if (at.left != outer.left() || at.top != outer.top()) {
      move(at.left, at.top);  // stored by the move it makes
      return;
    }
  }
  const WindowPos pos = windowPosition();
  store_.saveWindowPos(pos.left, pos.top);
}

void MonitorWindow::refreshTexts(const DisplayTexts& texts) {
  // Before the build the initialisation shows the state's texts.
  if (!built()) return;
  // The data exchange's order.
  namespace c = MonitorControl;
  static constexpr std::pair<int, std::string DisplayTexts::*> fields[] = {
      {c::phoneStatus, &DisplayTexts::phoneStatusText},
      {c::phoneTime, &DisplayTexts::phoneTimeText},
      {c::netStatus, &DisplayTexts::netStatusText},
      {c::netTime, &DisplayTexts::netTimeText},
      {c::watchTarget, &DisplayTexts::watchTargetText},
      {c::limitTime, &DisplayTexts::limitTimeText}};
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const std::string& text = texts.*fields[i].second;
    if (text == shown_[i]) continue;
    setControlText(fields[i].first, text);
    shown_[i] = text;
  }
}

void MonitorWindow::enableDisconnectButton(bool enabled) {
  hangUpEnabled_ = enabled;
  if (QWidget* button = control(MonitorControl::hangUpButton)) button->setEnabled(enabled);
}

WindowPos MonitorWindow::windowPosition() {
  ensureBuilt();
  const QPoint at = frameGeometry().topLeft();
  return {at.x(), at.y()};
}

void MonitorWindow::showMonitor() {
  ensureBuilt();
  show();
  raise();
  activateWindow();
}

void MonitorWindow::hideMonitor() {
  hide();
  // The window may stay hidden for the rest of the run: it keeps no picture of its contents
  // (the size of the window in pixels; Qt makes it again, to the window's size, for the first
  // paint once shown, as after a resize) nor of its fields' frames, and what that frees goes
  // back to the system rather than waiting in the heap.
  if (QBackingStore* contents = backingStore()) contents->resize(QSize(1, 1));
  malloc_trim(0);
}

void MonitorWindow::showAboutBox() {
  // On the heap behind a guard: the monitor window may go while the box runs, taking it along.
  QPointer<TemplateDialog> box =
      new TemplateDialog(templates::AboutBox, messages(), &ensureBuilt());
  box->doModal();
  delete box.data();
}

void MonitorWindow::command(int id) {
  commands_.command(static_cast<std::uint32_t>(id));
}

void MonitorWindow::showClosingNotice() {
  // Owned by this window, so it stands at this window's place, shown or hidden.
  notice_ = new TemplateDialog(templates::ClosingNotice, messages(), &ensureBuilt());
  notice_->create();
  showPainted(*notice_);
}

void MonitorWindow::destroyClosingNotice() {
  delete notice_.data();
}

}  // namespace varnel

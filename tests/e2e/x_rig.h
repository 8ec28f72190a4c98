// A private X desktop for end-to-end tests: Xvfb (1024 × 768, its display number read from
// -displayfd), openbox --sm-disable as the window manager, optionally trayer as the XEmbed tray
// host, a throw-away HOME / XDG_CONFIG_HOME / 0700 XDG_RUNTIME_DIR, and helpers that look at
// and drive windows from outside as a user would: xdotool to find, click and type, xprop and
// xwininfo to read, import to take screenshots.
//
// Usage: start() once, then either run the real binary with programEnvironment(), or make Qt
// objects in the test's own process after useInThisProcess() (before the QApplication).
// The NetworkManager stand-in is tests/support/nm_mock.h; pass its address to the environment.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "wait.h"

namespace varnel::test {

// The monitor window's and the About box's titles, which the tests find them by.
inline const QString MonitorTitle = QStringLiteral("Varnel Version 1.0");
inline const QString AboutTitle = QStringLiteral("Varnel のバージョン情報");

// Qt's double-click interval where no desktop settings give one: a press on the tray icon this
// soon after the one before is the second half of a double-click and opens no menu.
inline constexpr int DoubleClickMs = 400;

// Since the program last took a press on its icon: a right press counts as a new one only
// once this has passed the double-click interval. Start it when the press was seen handled
// (its menu open), as the program stamps the press no later than that.
class SincePress {
 public:
  void handled() { timer_.start(); }
  // Runs the event loop until a new press would count as one.
  void waitOut() const;

 private:
  QElapsedTimer timer_;
};

// Where the screenshot script wants the pictures; empty in an ordinary run.
inline QString screenshotDir() {
  return qEnvironmentVariable("VARNEL_SCREENSHOT_DIR");
}

class XRig {
 public:
  XRig() = default;
  ~XRig();
  XRig(const XRig&) = delete;
  XRig& operator=(const XRig&) = delete;

  // Starts the X server and the window manager (and the tray host when asked); false when one
  // did not come up within a few seconds.
  bool start(bool withTray = false);
  void stop();
  // Ends the tray host and starts a new one, as when the panel restarts.
  bool restartTray();

  QString display() const { return display_; }
  QString home() const { return home_.path(); }
  QString configHome() const { return home_.path() + "/config"; }
  QString profilePath() const { return configHome() + "/Quillfen/Varnel.conf"; }
  // Where the program's usage history goes under the throw-away HOME.
  std::string historyPath() const {
    return home_.path().toStdString() + "/.local/share/Quillfen/Varnel/history.sqlite3";
  }
  // An empty machine: proc, run and sys directories with nothing in them, no pppd, no pon. The
  // program sees it in place of / (VARNEL_TEST_ROOT), so the machine's own pppd never counts.
  QString machineRoot() const { return home_.path() + "/machine"; }
  // Writes the profile the program will read (INI text); removes it for an empty text.
  bool writeProfile(const QByteArray& text) const;
  QString profileText() const;
  // A stored text value of the profile, e.g. "Settings/WinPos", unquoted.
  std::optional<QString> storedText(const QString& key) const;

  // The environment of a program on this desktop: DISPLAY, the X11 platform, the throw-away
  // home and machine, no session bus (so the tray takes the XEmbed path), the system bus at
  // busAddress.
  QProcessEnvironment programEnvironment(const QString& busAddress) const;
  // The same for the calling process itself.
  void useInThisProcess(const QString& busAddress) const;

  // Runs a tool on this display; its standard output, or nullopt when it failed.
  std::optional<QString> tool(const QString& program, const QStringList& args,
                              int timeoutMs = 5000) const;

  // Visible windows whose title is `name` exactly (xdotool search), oldest first.
  QStringList windowsNamed(const QString& name) const;
  // The window's outer rectangle, the frame the window manager adds included.
  std::optional<QRect> frameRect(const QString& window) const;
  // The client area in screen coordinates.
  std::optional<QRect> clientRect(const QString& window) const;
  // A property as xprop prints it after the "=", e.g. "_NET_WM_STATE" gives
  // "_NET_WM_STATE_ABOVE, ..."; nullopt when it is not set.
  std::optional<QString> property(const QString& window, const QString& name) const;
  // Whether some client holds the keyboard, as an open popup menu does: keys pressed now go to
  // it. Asked without ever taking the grab, so the asking cannot keep a menu from its keys.
  bool keyboardGrabbed() const;

  // The entries of a popup menu as it shows them, top to bottom: whether each is drawn in
  // the ordinary text colour (usable) rather than grayed. Read from the screen: rows of text
  // between blank rows and the separators' lines. Nothing when the picture could not be taken.
  std::optional<std::vector<bool>> menuEntries(const QString& window) const;

  bool click(int x, int y, int button = 1) const;
  // Presses the button at `from`, moves the pointer to `to` in a few steps and lets go.
  bool drag(QPoint from, QPoint to) const;
  // xdotool key names, e.g. "Escape", "Return", "F1".
  bool key(const QString& keys) const;
  bool type(const QString& text) const;
  // The whole screen now, through import; a null image when that failed.
  QImage screenshot(const QString& savePath = {}) const;
  // Starts `import -window root` after delayMs in the background (for moments when the caller
  // itself is blocked); wait with waitForScreenshot.
  bool screenshotLater(int delayMs, const QString& savePath);
  QImage waitForScreenshot(int timeoutMs = 10000);

 private:
  // Whether the rig reads a helper's standard output, or it goes to the helper's log.
  enum class Output { ReadByRig, Logged };

  bool startTray();
  bool startProcess(QProcess& p, const QString& program, const QStringList& args, Output output);
  // Where what a helper says on its standard error (and output, when not read) is kept.
  QString logPath(const QString& program) const;
  // Says which step of the start failed and what its helper said; false.
  bool failed(const char* what, const QString& program) const;
  // Whether a window manager has announced itself as the standard asks: the root window's
  // _NET_SUPPORTING_WM_CHECK names a window whose own _NET_SUPPORTING_WM_CHECK names itself.
  bool windowManagerAnnounced() const;
  static bool ended(QProcess& p);
  static void end(QProcess& p);

  QTemporaryDir home_;
  QString display_;
  QProcess xvfb_;
  QProcess windowManager_;
  QProcess tray_;
  QProcess later_;
  QString laterPath_;
};

}  // namespace varnel::test

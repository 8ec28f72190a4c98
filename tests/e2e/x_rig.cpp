/*
 * Brings up a private X desktop and drives it through command-line tools and short-lived XCB
 * connections. start() comes first and works in a fixed order: Xvfb reports its display number,
 * which goes into display_ and from there to the helpers and tools that follow, and openbox must
 * announce itself before a tray host is started. Queries run a program through tool() and parse
 * its text, with nullopt for a failure, while menu states are read from a screenshot's pixels.
 * Logs and the profile lie under home_, so the processes are ended before that directory goes.
 */
#include "x_rig.h"

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace varnel::test {

namespace {

// A bound for failing only: a loaded machine can take many seconds to bring a server up.
constexpr int StartTimeoutMs = 20000;

// Takes the first integer after "label:", so "Width: 640" gives 640; the minus sign is allowed
// because a window may lie left of or above the screen. The match minds case, so "Width" passes
// over xwininfo's "Border width".
std::optional<int> number(const QString& text, const QString& label) {
  const auto m =
      QRegularExpression(QRegularExpression::escape(label) + R"(:\s*(-?\d+))").match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

}  // namespace

// Runs while the members still exist, so the helpers have been told to end before home_ removes
// the directory with their logs.
XRig::~XRig() {
  stop();
}

QString XRig::logPath(const QString& program) const {
  return home() + "/" + program + ".log";
}

// The result is false in every case, so that a failing step can report and return in one
// statement. With a missing or empty log only the step is printed.
bool XRig::failed(const char* what, const QString& program) const {
  QFile log(logPath(program));
  const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().trimmed() : QByteArray();
  std::fprintf(stderr, "X rig: %s\n", what);
  if (!said.isEmpty()) {
    std::fprintf(stderr, "%s said:\n%s\n", qPrintable(program), said.constData());
  }
  return false;
}

bool XRig::startProcess(QProcess& p, const QString& program, const QStringList& args,
                        Output output) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A fresh rig has no display yet when it starts Xvfb, which needs none; openbox and trayer start
  // later and get the new one.
  if (!display_.isEmpty()) env.insert("DISPLAY", display_);
  env.insert("HOME", home());
  // Keeps the helpers off the session bus of whoever runs the tests.
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  p.setProcessEnvironment(env);
  // What it says goes to its log, for a failed start to show; Xvfb's output is its number.
  if (output == Output::ReadByRig) {
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard error goes to the file here; standard output stays a pipe, which start() reads
    // the display number from.
    p.setStandardErrorFile(logPath(program));
  } else {
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(logPath(program));
  }
  p.start(program, args);
  return p.waitForStarted(StartTimeoutMs);
}

bool XRig::ended(QProcess& p) {
  // Without an event loop the process's end is noticed only when asked for.
  return p.state() == QProcess::NotRunning || p.waitForFinished(0);
}

// Asks politely first and kills after two seconds, so one process can hold the caller for about
// four. One that is not running is skipped, which lets stop() run again from the destructor after
// a test has called it.
void XRig::end(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(2000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}

// Each step relies on the one before, and the first that fails ends the start with false. Helpers
// already running are then left to stop() or the destructor.
bool XRig::start(bool withTray) {
  if (!home_.isValid()) return false;
  QDir().mkpath(configHome());
  QDir().mkpath(home() + "/run");
  // mkpath() leaves the mode to the umask, while a runtime directory has to be open to its owner
  // alone.
  QFile::setPermissions(home() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const char* dir : {"/proc", "/run", "/sys"}) QDir().mkpath(machineRoot() + dir);

  // Xvfb picks a free display and writes its number to the descriptor given, here its output.
  // Without -noreset it starts afresh whenever its last client leaves, dropping a client that is
  // just connecting: the rig's own look at the root window could so throw out the window manager.
  if (!startProcess(
          xvfb_, "Xvfb",
          {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
          Output::ReadByRig)) {
    return failed("Xvfb did not start", "Xvfb");
  }
  QDeadlineTimer deadline(StartTimeoutMs);
  QByteArray out;
  // The number may arrive in pieces, so output is gathered up to the newline: "9" followed by
  // "9\n" is display 99, not 9. Waiting in slices of 100 ms lets the loop notice soon that Xvfb
  // has ended or the time is up.
  while (!out.contains('\n') && !deadline.hasExpired() && !ended(xvfb_)) {
    xvfb_.waitForReadyRead(100);
    out += xvfb_.readAllStandardOutput();
  }
  bool ok = false;
  const int n = out.trimmed().toInt(&ok);
  if (!ok) return failed("Xvfb told no display number", "Xvfb");
  // From here on startProcess(), tool() and the XCB connections reach the new server.
  display_ = QStringLiteral(":%1").arg(n);

  if (!startProcess(windowManager_, "openbox", {"--sm-disable"}, Output::Logged)) {
    return failed("openbox did not start", "openbox");
  }
  bool gone = false;
  // The condition also holds once openbox has ended, which cuts the wait short instead of using up
  // the whole timeout; `gone` then tells that case from a real announcement.
  if (!waitUntil(
          [&] {
            gone = ended(windowManager_);
            return gone || windowManagerAnnounced();
          },
          StartTimeoutMs) ||
      gone) {
    return failed(gone ? "openbox ended" : "openbox did not announce itself", "openbox");
  }
  return !withTray || startTray();
}

// A started process is not yet a usable tray, so this waits until a window of trayer's class can
// be found. tool() gives nullopt or empty text until then, and both mean "ask again".
bool XRig::startTray() {
  if (!startProcess(tray_, "trayer",
                    {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                     "24", "--transparent", "false"},
                    Output::Logged)) {
    return failed("trayer did not start", "trayer");
  }
  return waitUntil(
             [&] {
               const auto found = tool("xdotool", {"search", "--class", "trayer"});
               return found && !found->isEmpty();
             },
             StartTimeoutMs) ||
         failed("trayer showed no window", "trayer");
}

bool XRig::restartTray() {
  // end() waits for the old process: tray_ is used again, and a QProcess that still runs refuses a
  // new start. The old window could also satisfy the search in startTray().
  end(tray_);
  return startTray();
}

// Clients go before the server; with Xvfb ended first they would lose their connection and die of
// that instead of closing in order.
void XRig::stop() {
  end(later_);
  end(tray_);
  end(windowManager_);
  end(xvfb_);
}

bool XRig::writeProfile(const QByteArray& text) const {
  if (text.isEmpty()) {
    QFile::remove(profilePath());
    // QFile::remove() also returns false when there was no file, so success is judged by the
    // file's absence.
    return !QFile::exists(profilePath());
  }
  QDir().mkpath(configHome() + "/Quillfen");
  QFile f(profilePath());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text) == text.size();
}

// An unreadable or missing profile gives the same empty text as an empty one.
QString XRig::profileText() const {
  QFile f(profilePath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// The key needs exactly one slash: "Settings/WinPos" looks for "[Settings]" and then for the first
// line from there on that starts with "WinPos=". Nullopt means not found, an empty string a value
// stored as empty.
std::optional<QString> XRig::storedText(const QString& key) const {
  const QStringList parts = key.split('/');
  if (parts.size() != 2) return std::nullopt;
  const QString text = profileText();
  const auto section = text.indexOf("[" + parts[0] + "]");
  if (section < 0) return std::nullopt;
  // With MultilineOption ^ and $ match at each line's ends; without it ^ would match only at the
  // start of the whole text.
  const auto m = QRegularExpression("^" + QRegularExpression::escape(parts[1]) + "=(.*)$",
                                    QRegularExpression::MultilineOption)
                     .match(text, section);
  if (!m.hasMatch()) return std::nullopt;
  QString value = m.captured(1).trimmed();
  // The size check keeps a lone quote from counting as both the opening and the closing one. A
  // stored "a;b" in quotes comes back as a;b; escapes inside are left as they are.
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
    value = value.mid(1, value.size() - 2);
  }
  return value;
}

QProcessEnvironment XRig::programEnvironment(const QString& busAddress) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("HOME", home());
  // Has to agree with configHome(), as writeProfile() and storedText() work on the file below it.
  env.insert("XDG_CONFIG_HOME", configHome());
  env.insert("XDG_RUNTIME_DIR", home() + "/run");
  env.insert("DBUS_SYSTEM_BUS_ADDRESS", busAddress);
  env.insert("VARNEL_TEST_ROOT", machineRoot());
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  // Together with the xcb platform this keeps the program off a Wayland session of the machine
  // that runs the tests.
  env.remove("WAYLAND_DISPLAY");
  return env;
}

void XRig::useInThisProcess(const QString& busAddress) const {
  const QProcessEnvironment env = programEnvironment(busAddress);
  for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "HOME", "XDG_CONFIG_HOME",
                           "XDG_RUNTIME_DIR", "DBUS_SYSTEM_BUS_ADDRESS"}) {
    qputenv(name, env.value(name).toUtf8());
  }
  // Unset rather than copied: value() gives an empty string for a name that is not there, and
  // qputenv() would then leave the variable set but empty.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("WAYLAND_DISPLAY");
}

// Blocks until the tool ends. Failing to start, running out of time, crashing and a non-zero exit
// code all give nullopt, so callers cannot tell them apart.
std::optional<QString> XRig::tool(const QString& program, const QStringList& args,
                                  int timeoutMs) const {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  p.setProcessEnvironment(env);
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
      p.exitCode() != 0) {
    // Matters after a timeout, when the tool still runs: it is killed and waited for before p is
    // destroyed. For one that has ended it does nothing.
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// xdotool takes a regular expression, so the title is escaped and anchored: the dot in "1.0"
// matches just a dot, and longer titles do not match. An empty list means no such window or a
// failed search.
QStringList XRig::windowsNamed(const QString& name) const {
  const auto out = tool("xdotool", {"search", "--onlyvisible", "--name",
                                    "^" + QRegularExpression::escape(name) + "$"});
  if (!out) return {};
  return out->split('\n', Qt::SkipEmptyParts);
}

std::optional<QRect> XRig::clientRect(const QString& window) const {
  const auto info = tool("xwininfo", {"-id", window});
  if (!info) return std::nullopt;
  // xwininfo prints relative positions as well; the absolute ones are the screen coordinates that
  // click() needs.
  const auto x = number(*info, "Absolute upper-left X");
  const auto y = number(*info, "Absolute upper-left Y");
  const auto w = number(*info, "Width");
  const auto h = number(*info, "Height");
  if (!x || !y || !w || !h) return std::nullopt;
  return QRect(*x, *y, *w, *h);
}

std::optional<QRect> XRig::frameRect(const QString& window) const {
  const auto client = clientRect(window);
  const auto extents = property(window, "_NET_FRAME_EXTENTS");
  if (!client || !extents) return std::nullopt;
  const QStringList e = extents->split(',', Qt::SkipEmptyParts);
  if (e.size() != 4) return std::nullopt;
  // The property lists left, right, top, bottom, while adjusted() takes left, top, right, bottom.
  // With extents "1, 1, 20, 5" a 300 × 200 client at (100, 100) gives a 302 × 225 frame at (99,
  // 80).
  const int left = e[0].trimmed().toInt(), right = e[1].trimmed().toInt();
  const int top = e[2].trimmed().toInt(), bottom = e[3].trimmed().toInt();
  return client->adjusted(-left, -top, right, bottom);
}

std::optional<QString> XRig::property(const QString& window, const QString& name) const {
  const auto out = tool("xprop", {"-id", window, name});
  if (!out) return std::nullopt;
  // Cuts at the first "=", so a value that contains one itself stays whole.
  const auto at = out->indexOf('=');
  if (at < 0) return std::nullopt;  // "not found" / "no such atom"
  return out->mid(at + 1).trimmed();
}

namespace {

// The window that the property names, or nothing.
std::optional<xcb_window_t> windowProperty(xcb_connection_t* c, xcb_window_t window,
                                           xcb_atom_t property) {
  // XCB hands over replies allocated with malloc, hence std::free as the deleter. Offset 0 and
  // length 1 ask for a single 32-bit unit, which is one window id.
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1),
                             nullptr),
      &std::free);
  // There is no reply when the window is gone, and an unset property comes back with type None;
  // neither may be read as a window id.
  if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t)) {
    return std::nullopt;
  }
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

bool XRig::windowManagerAnnounced() const {
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
      xcb_connect(display_.toLocal8Bit().constData(), nullptr), &xcb_disconnect);
  // xcb_connect() reports failure through this call and not by a null pointer. False makes the
  // wait in start() try again.
  if (xcb_connection_has_error(c.get()) != 0) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
  constexpr std::string_view name = "_NET_SUPPORTING_WM_CHECK";
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(
          c.get(),
          xcb_intern_atom(c.get(), 0, static_cast<std::uint16_t>(name.size()), name.data()),
          nullptr),
      &std::free);
  if (!atom) return false;
  // The root names the manager's check window, and that window names itself: a name left on
  // the root by a manager that has gone points at a window that is gone too.
  const auto check = windowProperty(c.get(), root, atom->atom);
  // A check window that has gone gives nullopt, which does not equal the id in `check`, so a stale
  // name is refused.
  return check && windowProperty(c.get(), *check, atom->atom) == check;
}

bool XRig::keyboardGrabbed() const {
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
      xcb_connect(display_.toLocal8Bit().constData(), nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(c.get()) != 0) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
  // A grab on a window never mapped: the server answers AlreadyGrabbed while another client
  // holds the keyboard and NotViewable otherwise, and grants nothing either way.
  const xcb_window_t unmapped = xcb_generate_id(c.get());
  // An input-only window must have depth 0 and no border, or the server rejects it. It needs no
  // destroying, as it goes with the connection.
  xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, unmapped, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
      xcb_grab_keyboard_reply(c.get(),
                              xcb_grab_keyboard(c.get(), 0, unmapped, XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                              nullptr),
      &std::free);
  // A missing reply counts as not grabbed, as does a failed connection above, so false can also
  // mean that the question failed.
  return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Scans the picture row by row and gathers inked rows into blocks. Each block high enough to be
// text becomes one entry, judged by its darkest pixel, so a single pixel below UsableText makes it
// usable.
std::optional<std::vector<bool>> XRig::menuEntries(const QString& window) const {
  const auto area = clientRect(window);
  if (!area) return std::nullopt;
  const QImage shot = screenshot();
  if (shot.isNull()) return std::nullopt;
  // Inside the menu's border; the text is black when usable and light gray when grayed, on
  // white. A separator is a line a row or two high, a line of text many rows.
  const QRect r = area->adjusted(2, 2, -2, -2).intersected(shot.rect());
  constexpr int Blank = 250, UsableText = 100, JoinedRows = 3, TextRows = 5;
  std::vector<bool> entries;
  // `last` starts at -4, so even a first inked row at y = 0 is more than JoinedRows away and opens
  // a block of its own.
  int darkest = 255, first = 0, last = -JoinedRows - 1;
  const auto endEntry = [&] {
    // Rows 10 to 21 make 12 rows and count as text; a separator on rows 30 and 31 makes 2 and is
    // dropped. The test of `darkest` skips the call made before the first block, when nothing has
    // been seen.
    if (darkest < Blank && last - first + 1 >= TextRows) entries.push_back(darkest < UsableText);
    darkest = 255;
  };
  for (int y = r.top(); y <= r.bottom(); ++y) {
    int low = 255;
    for (int x = r.left(); x <= r.right(); ++x) low = std::min(low, qGray(shot.pixel(x, y)));
    if (low >= Blank) continue;
    // Up to two blank rows may lie inside a block, as between a letter and its mark: after row 14,
    // row 17 still belongs to it, but row 18 opens the next.
    if (y - last > JoinedRows) {
      endEntry();
      first = y;
    }
    darkest = std::min(darkest, low);
    last = y;
  }
  // No later row closes the last block, so it is closed here.
  endEntry();
  return entries;
}

// True says that xdotool ran, not that the program has reacted; a test has to wait for the effect
// itself.
bool XRig::click(int x, int y, int button) const {
  return tool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click",
                          QString::number(button)})
      .has_value();
}

bool XRig::drag(QPoint from, QPoint to) const {
  QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                   "1"};
  constexpr int Steps = 4;
  for (int i = 1; i <= Steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on `to`. From (0, 0) to (100,
    // 40) the stops are (25, 10), (50, 20), (75, 30) and (100, 40), with pauses that let the
    // program see separate moves.
    const QPoint at = from + (to - from) * i / Steps;
    args << "sleep"
         << "0.05"
         << "mousemove" << QString::number(at.x()) << QString::number(at.y());
  }
  args << "sleep"
       << "0.05"
       << "mouseup"
       << "1";
  return tool("xdotool", args).has_value();
}

bool XRig::key(const QString& keys) const {
  // Modifiers held at the moment are let go for the key press, so they cannot turn it into another
  // shortcut.
  return tool("xdotool", {"key", "--clearmodifiers", keys}).has_value();
}

bool XRig::type(const QString& text) const {
  // At 20 ms a character, about 250 characters use up the five seconds tool() allows by default.
  return tool("xdotool", {"type", "--delay", "20", text}).has_value();
}

QImage XRig::screenshot(const QString& savePath) const {
  // Without a path each call overwrites the same file under home_; the image returned is already
  // loaded and does not depend on it.
  const QString path = savePath.isEmpty() ? home() + "/screenshot.png" : savePath;
  if (!tool("import", {"-window", "root", path}, 10000)) return {};
  return QImage(path);
}

bool XRig::screenshotLater(int delayMs, const QString& savePath) {
  laterPath_ = savePath;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  later_.setProcessEnvironment(env);
  later_.start(
      "sh",
      {"-c", QStringLiteral("sleep %1 && exec import -window root \"$0\"").arg(delayMs / 1000.0),
       savePath});
  return later_.waitForStarted(StartTimeoutMs);
}

QImage XRig::waitForScreenshot(int timeoutMs) {
  if (!later_.waitForFinished(timeoutMs) || later_.exitCode() != 0) return {};
  // The path is the one kept by screenshotLater(), which therefore has to be called first.
  return QImage(laterPath_);
}

void SincePress::waitOut() const {
  // A margin for the program's own clock, which it reads a moment after the event came.
  constexpr qint64 Margin = 100;
  // Before any handled() the timer is invalid and there is nothing to wait for. At 150 ms after
  // the press, 400 + 100 - 150 = 350 ms are left.
  if (timer_.isValid() && timer_.elapsed() < DoubleClickMs + Margin) {
    quietFor(static_cast<int>(DoubleClickMs + Margin - timer_.elapsed()));
  }
}

}  // namespace varnel::test

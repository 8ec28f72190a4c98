#include "x_rig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cstdlib>

namespace varnel::test {

namespace {

constexpr int StartTimeoutMs = 5000;

std::optional<int> number(const QString& text, const QString& label) {
  const auto m =
      QRegularExpression(QRegularExpression::escape(label) + R"(:\s*(-?\d+))").match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

}  // namespace

XRig::~XRig() {
  stop();
}

bool XRig::startProcess(QProcess& p, const QString& program, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!display_.isEmpty()) env.insert("DISPLAY", display_);
  env.insert("HOME", home());
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForStarted(StartTimeoutMs);
}

void XRig::end(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(2000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}

bool XRig::start(bool withTray) {
  if (!home_.isValid()) return false;
  QDir().mkpath(configHome());
  QDir().mkpath(home() + "/run");
  QFile::setPermissions(home() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const char* dir : {"/proc", "/run", "/sys"}) QDir().mkpath(machineRoot() + dir);

  // Xvfb picks a free display and writes its number to the descriptor given, here its output.
  if (!startProcess(xvfb_, "Xvfb",
                    {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"})) {
    return false;
  }
  QDeadlineTimer deadline(StartTimeoutMs);
  QByteArray out;
  while (!out.contains('\n') && !deadline.hasExpired()) {
    xvfb_.waitForReadyRead(100);
    out += xvfb_.readAllStandardOutput();
  }
  bool ok = false;
  const int n = out.trimmed().toInt(&ok);
  if (!ok) return false;
  display_ = QStringLiteral(":%1").arg(n);

  if (!startProcess(windowManager_, "openbox", {"--sm-disable"})) return false;
  // The window manager is up once it has announced itself on the root window.
  if (!waitFor(
          [&] {
            const auto check = tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            return check && check->contains("window id");
          },
          StartTimeoutMs)) {
    return false;
  }
  return !withTray || startTray();
}

bool XRig::startTray() {
  if (!startProcess(tray_, "trayer",
                    {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                     "24", "--transparent", "false"})) {
    return false;
  }
  return waitFor(
      [&] {
        const auto found = tool("xdotool", {"search", "--class", "trayer"});
        return found && !found->isEmpty();
      },
      StartTimeoutMs);
}

bool XRig::restartTray() {
  end(tray_);
  return startTray();
}

void XRig::stop() {
  end(later_);
  end(tray_);
  end(windowManager_);
  end(xvfb_);
}

bool XRig::writeProfile(const QByteArray& text) const {
  if (text.isEmpty()) {
    QFile::remove(profilePath());
    return !QFile::exists(profilePath());
  }
  QDir().mkpath(configHome() + "/Quillfen");
  QFile f(profilePath());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text) == text.size();
}

QString XRig::profileText() const {
  QFile f(profilePath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

std::optional<QString> XRig::storedText(const QString& key) const {
  const QStringList parts = key.split('/');
  if (parts.size() != 2) return std::nullopt;
  const QString text = profileText();
  const auto section = text.indexOf("[" + parts[0] + "]");
  if (section < 0) return std::nullopt;
  const auto m = QRegularExpression("^" + QRegularExpression::escape(parts[1]) + "=(.*)$",
                                    QRegularExpression::MultilineOption)
                     .match(text, section);
  if (!m.hasMatch()) return std::nullopt;
  QString value = m.captured(1).trimmed();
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
  env.insert("XDG_CONFIG_HOME", configHome());
  env.insert("XDG_RUNTIME_DIR", home() + "/run");
  env.insert("DBUS_SYSTEM_BUS_ADDRESS", busAddress);
  env.insert("VARNEL_TEST_ROOT", machineRoot());
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  env.remove("WAYLAND_DISPLAY");
  return env;
}

void XRig::useInThisProcess(const QString& busAddress) const {
  const QProcessEnvironment env = programEnvironment(busAddress);
  for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "HOME", "XDG_CONFIG_HOME",
                           "XDG_RUNTIME_DIR", "DBUS_SYSTEM_BUS_ADDRESS"}) {
    qputenv(name, env.value(name).toUtf8());
  }
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("WAYLAND_DISPLAY");
}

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
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList XRig::windowsNamed(const QString& name) const {
  const auto out = tool("xdotool", {"search", "--onlyvisible", "--name",
                                    "^" + QRegularExpression::escape(name) + "$"});
  if (!out) return {};
  return out->split('\n', Qt::SkipEmptyParts);
}

std::optional<QRect> XRig::clientRect(const QString& window) const {
  const auto info = tool("xwininfo", {"-id", window});
  if (!info) return std::nullopt;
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
  const int left = e[0].trimmed().toInt(), right = e[1].trimmed().toInt();
  const int top = e[2].trimmed().toInt(), bottom = e[3].trimmed().toInt();
  return client->adjusted(-left, -top, right, bottom);
}

std::optional<QString> XRig::property(const QString& window, const QString& name) const {
  const auto out = tool("xprop", {"-id", window, name});
  if (!out) return std::nullopt;
  const auto at = out->indexOf('=');
  if (at < 0) return std::nullopt;  // "not found" / "no such atom"
  return out->mid(at + 1).trimmed();
}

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
  return tool("xdotool", {"key", "--clearmodifiers", keys}).has_value();
}

bool XRig::type(const QString& text) const {
  return tool("xdotool", {"type", "--delay", "20", text}).has_value();
}

QImage XRig::screenshot(const QString& savePath) const {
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
  return QImage(laterPath_);
}

bool XRig::waitFor(const std::function<bool()>& holds, int ms) {
  QDeadlineTimer deadline(ms);
  while (!holds()) {
    if (deadline.hasExpired()) return false;
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QThread::msleep(20);
  }
  return true;
}

}  // namespace varnel::test

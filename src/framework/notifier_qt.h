// Notifications on the desktop: the freedesktop notification service on the session bus; where
// no service answers, a message at the tray icon; where neither exists, nothing. The call is
// asynchronous, so a slow or frozen service never holds up the monitor's thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "framework/notifier.h"

class QSystemTrayIcon;

namespace varnel {

// Where a notification goes when no service takes it: the tray icon's own message, implemented
// by the icon's owner with showTrayMessage.
class TrayMessage {
 public:
  virtual ~TrayMessage() = default;
  // False when there is no icon to show it at.
  virtual bool showMessage(const QString& summary, const QString& body) = 0;
};

// The message at `icon`, when there is a visible icon whose tray can show one.
bool showTrayMessage(QSystemTrayIcon* icon, const QString& summary, const QString& body);

class DesktopNotifier final : public QObject, public Notifier {
 public:
  // Long enough for a service that is started on demand, short enough that a fallback still
  // comes while it matters.
  static constexpr int CallTimeoutMs = 2000;
  // The icon's name in the desktop's icon theme, and the desktop entry's name without .desktop.
  static constexpr const char* IconName = "varnel";
  static constexpr const char* DesktopEntry = "varnel";

  explicit DesktopNotifier(const QDBusConnection& bus, int callTimeoutMs = CallTimeoutMs,
                           QObject* parent = nullptr);

  // Null for none; must outlive the notifier or be unset first.
  void setFallback(TrayMessage* fallback) { fallback_ = fallback; }

  void notify(std::string_view summary, std::string_view body) override;

 private:
  void fallBack(const QString& summary, const QString& body);

  QDBusConnection bus_;
  int callTimeoutMs_;
  TrayMessage* fallback_ = nullptr;
};

}  // namespace varnel

// The desktop notifier against a notification service on a private session bus.
#include "framework/notifier_qt.h"

#include <gtest/gtest.h>

#include <memory>

#include "mock_bus.h"
#include "notification_mock.h"
#include "wait.h"

namespace varnel::test {
namespace {

// Answers true, as a tray that took the message would, and joins summary and body with '|' so that
// one string comparison checks both.
class RecordingTray final : public TrayMessage {
 public:
  bool showMessage(const QString& summary, const QString& body) override {
    shown << summary + '|' + body;
    return true;
  }
  QStringList shown;
};

class Notifications : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mock.start());
    notifier = std::make_unique<DesktopNotifier>(mock.bus(), 500);
    notifier->setFallback(&tray);
  }

  NotificationMock mock;
  RecordingTray tray;
  // Declared last, so it is destroyed first, while the tray and the bus it was given still exist.
  std::unique_ptr<DesktopNotifier> notifier;
};

TEST_F(Notifications, ReachTheServiceAsVarnelWithItsIconAndTheBodyAsText) {
  notifier->notify("回線を切断できません", "理由: <b>&</b>");
  // notify() does not wait for the service, so the test polls until the call has been logged
  // there.
  ASSERT_TRUE(waitUntil([&] { return !mock.notifyCalls().empty(); }));
  const auto calls = mock.notifyCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].appName, "Varnel");
  EXPECT_EQ(calls[0].replacesId, 0u);
  EXPECT_EQ(calls[0].icon, "varnel");
  EXPECT_EQ(calls[0].summary, "回線を切断できません");
  // The characters <, > and & arrive as entities, so a service that reads markup in the body shows
  // them as they were written.
  EXPECT_EQ(calls[0].body, "理由: &lt;b&gt;&amp;&lt;/b&gt;");
  EXPECT_EQ(calls[0].hints.value("desktop-entry").toString(), "varnel");
  EXPECT_EQ(calls[0].timeout, -1);
  waitUntil([] { return false; }, 200);  // a reply that came would not reach the tray either
  EXPECT_TRUE(tray.shown.isEmpty());
}

TEST_F(Notifications, WithoutAServiceGoToTheTray) {
  // The notifier was made in SetUp() while the service was still there, so it has to cope with one
  // that goes away later.
  mock.stopService();
  notifier->notify("回線を切断しました", "本文");
  ASSERT_TRUE(waitUntil([&] { return !tray.shown.isEmpty(); }));
  EXPECT_EQ(tray.shown, QStringList{"回線を切断しました|本文"});
}

TEST_F(Notifications, AFrozenServiceIsNotWaitedForAndTheTrayTakesOverAfterTheTimeout) {
  // A frozen service still owns its name, so the bus reports no error. Silence is all the notifier
  // has to go by, and the tray is reached through its time limit.
  ASSERT_TRUE(mock.freeze());
  notifier->notify("まもなく上限です", "本文");
  EXPECT_TRUE(tray.shown.isEmpty());  // notify() came back before any answer
  ASSERT_TRUE(waitUntil([&] { return !tray.shown.isEmpty(); }));
  EXPECT_EQ(tray.shown, QStringList{"まもなく上限です|本文"});
  ASSERT_TRUE(mock.thaw());
}

TEST(NotificationsWithoutABus, GoToTheTrayOrNowhere) {
  // Connecting to a socket that does not exist gives a QDBusConnection that is not connected,
  // which is the state under test.
  const QDBusConnection none = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/varnel-test-bus"), QStringLiteral("no bus"));
  ASSERT_FALSE(none.isConnected());
  DesktopNotifier notifier(none);
  notifier.notify("まもなく上限です", "本文");  // neither: nothing, and no harm

  RecordingTray tray;
  notifier.setFallback(&tray);
  notifier.notify("まもなく上限です", "本文");
  // Checked with no wait: without a bus the tray has the message by the time notify() returns.
  EXPECT_EQ(tray.shown, QStringList{"まもなく上限です|本文"});
  QDBusConnection::disconnectFromBus(QStringLiteral("no bus"));
}

}  // namespace
}  // namespace varnel::test

/*
 * Tests QtMessageBox with real widgets: what the box shows, which window owns it and that show()
 * returns. Each test hands showAndHandle() a callback, which runs inside the event loop nested in
 * show() and has to get rid of the box, by its button or by deleting its owner. The tests differ
 * in the window that is active beforehand, since the box takes that one as its parent.
 */
#include "framework/qt_message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string_view>

namespace varnel {
namespace {

// The box blocks in show(), so whatever inspects and dismisses it runs from a timer armed
// before; a watchdog closes a box that nobody dismissed and fails the test.
class QtMessageBoxTest : public testing::Test {
 protected:
  void showAndHandle(std::string_view text, const std::function<void(QMessageBox&)>& onOpen) {
    bool appeared = false;
    bool timedOut = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // There is no active modal widget until the box is up, so earlier ticks just return and the
      // poll tries again 10 ms later.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // Stopped before the callback, so that the box is handled once.
      poll.stop();
      appeared = true;
      onOpen(*box);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(5000);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
    poll.start();
    watchdog.start();

    // Both timers are armed by now and fire in the loop that show() runs. They are locals, so a
    // watchdog that has not fired ends with this call.
    QtMessageBox().show(text);

    EXPECT_TRUE(appeared) << "no modal box came up while show() ran";
    EXPECT_FALSE(timedOut) << "the box was left open";
  }

  // An ASSERT here returns from this helper alone: the test that called it goes on, marked as
  // failed.
  static void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST_F(QtMessageBoxTest, ShowsAWarningWithOneOkOverTheActiveWindowUntilDismissed) {
  QWidget owner;
  activate(owner);
  const std::string_view text = "切断直後の終了には応じられません。\n４秒以上待ってから。";
  bool clicked = false;
  showAndHandle(text, [&](QMessageBox& box) {
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Varnel"));
    EXPECT_EQ(box.text(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.parentWidget(), &owner);
    ASSERT_EQ(box.buttons().size(), 1);
    QAbstractButton* ok = box.buttons().front();
    EXPECT_EQ(box.standardButton(ok), QMessageBox::Ok);
    // Set after the ASSERT, which would leave just the lambda, so the check at the end shows that
    // the callback got as far as the click.
    clicked = true;
    ok->click();
  });
  EXPECT_TRUE(clicked);
}

TEST_F(QtMessageBoxTest, HasNoOwnerWhenNoWindowIsActive) {
  // A window left active by an earlier test would become the owner and spoil the case, so this is
  // checked first.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  showAndHandle("x", [](QMessageBox& box) {
    EXPECT_EQ(box.parentWidget(), nullptr);
    box.buttons().front()->click();
  });
}

TEST_F(QtMessageBoxTest, ReturnsWhenItsOwnerIsDestroyedWhileItIsOpen) {
  auto* owner = new QWidget;
  // Turns null when the window is destroyed. The delete at the end then does nothing, but it frees
  // the window if the callback never ran.
  QPointer<QWidget> ownerGuard = owner;
  activate(*owner);
  showAndHandle("x", [&](QMessageBox& box) {
    // Checked before the delete, after which `box` refers to a destroyed widget.
    EXPECT_EQ(box.parentWidget(), owner);
    delete owner;  // takes the box with it
  });
  EXPECT_TRUE(ownerGuard.isNull());
  delete ownerGuard.data();
}

}  // namespace
}  // namespace varnel

// Drives modal dialogs from inside their own event loops. Each step waits until a dialog of its
// type is the active modal widget, then runs as a queued call, so a step that opens a further
// dialog leaves the script free to drive that one. A watchdog rejects whatever is still open
// after five seconds and fails the test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

namespace varnel::test {

class ModalScript {
 public:
  ModalScript() {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(5000);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      timedOut_ = true;
      closeAll_.setInterval(5);
      closeAll_.start();
    });
    QObject::connect(&closeAll_, &QTimer::timeout, [] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
  }

  template <class Dialog>
  ModalScript& on(std::function<void(Dialog&)> step) {
    steps_.push_back([step](QWidget* w) {
      auto* d = dynamic_cast<Dialog*>(w);
      if (d == nullptr) return std::function<void()>{};
      return std::function<void()>([step, d] { step(*d); });
    });
    return *this;
  }

  // Runs `open`, which opens the first dialog and returns when the last one has closed.
  void run(const std::function<void()>& open) {
    poll_.start();
    watchdog_.start();
    open();
    poll_.stop();
    watchdog_.stop();
    closeAll_.stop();
    EXPECT_FALSE(timedOut_) << "a dialog was left open";
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps did not run";
  }

 private:
  void next() {
    if (pending_ || steps_.empty()) return;
    std::function<void()> action = steps_.front()(QApplication::activeModalWidget());
    if (!action) return;
    steps_.pop_front();
    pending_ = true;
    QMetaObject::invokeMethod(
        &poll_,
        [this, action] {
          pending_ = false;
          action();
        },
        Qt::QueuedConnection);
  }

  std::deque<std::function<std::function<void()>(QWidget*)>> steps_;
  QTimer poll_;
  QTimer watchdog_;
  QTimer closeAll_;
  bool pending_ = false;
  bool timedOut_ = false;
};

// Replaces the field's text as a user would: select all, delete, type (ASCII).
inline void retype(QLineEdit* field, const char* text) {
  ASSERT_NE(field, nullptr);
  field->setFocus(Qt::TabFocusReason);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

// Text that QTest cannot type, committed as an input method does.
inline void commitText(QLineEdit* field, const QString& text) {
  field->setFocus(Qt::TabFocusReason);
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(field, &event);
}

// A key as the focused control of the dialog gets it.
inline void press(QDialog& dialog, Qt::Key key) {
  QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
  QTest::keyClick(target, key);
}

}  // namespace varnel::test

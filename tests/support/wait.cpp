/*
 * Polls a condition about every 10 ms, running a Qt event loop between tries when an application
 * object exists and sleeping the thread otherwise.
 */
#include "wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace varnel::test {

bool waitUntil(const std::function<bool()>& holds, int ms) {
  const QDeadlineTimer deadline(ms);
  // The condition is tried before the deadline, so even an ms of 0 tests it once.
  while (!holds()) {
    if (deadline.hasExpired()) return false;
    if (QCoreApplication::instance() != nullptr) {
      QEventLoop loop;
      QTimer::singleShot(10, &loop, &QEventLoop::quit);
      loop.exec();
    } else {
      QThread::msleep(10);
    }
  }
  return true;
}

void quietFor(int ms) {
  waitUntil([] { return false; }, ms);
}

}  // namespace varnel::test

// A poll that asks NetworkManager afresh every time, as a backend without a snapshot would:
// the baseline the snapshot poll is measured against.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantList>

#include "watch/remote_access.h"

namespace varnel::bench {

class DirectPoll {
 public:
  DirectPoll(const QDBusConnection& bus, int timeoutMs) : bus_(bus), timeoutMs_(timeoutMs) {}
  Enumeration enumerate();
  ConnectionStatus status(ConnectionHandle handle);

 private:
  QDBusMessage get(const QString& path, const QString& method, const QVariantList& args);

  QDBusConnection bus_;
  int timeoutMs_;
};

}  // namespace varnel::bench

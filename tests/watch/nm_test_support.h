// What the tests of the NetworkManager backend share: the mock, a client connection to its bus
// and a way to let the event loop run until something holds.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <memory>

#include "nm_mock.h"
#include "watch/nm_remote_access.h"

namespace varnel::test {

// Only signals can bring changes: the safety read never comes during a test.
inline constexpr NmOptions SignalsOnly{300, 3600 * 1000};
// The safety read comes several times a second.
inline constexpr NmOptions Refreshing{300, 200};

class NmBackendTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mock.start()); }

  void TearDown() override {
    backend.reset();
    if (bus) {
      bus.reset();
      QDBusConnection::disconnectFromBus(clientName());
    }
    mock.stop();
  }

  NmRemoteAccess& open(NmOptions options) {
    bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(mock.address(), clientName()));
    backend = std::make_unique<NmRemoteAccess>(*bus, options);
    return *backend;
  }

  // Waits for a readable snapshot with `count` dial-up connections, the first being `first`.
  bool settlesTo(std::uint32_t count, const QString& first = {}) {
    return settle([&] {
      const Enumeration e = backend->enumerate();
      return e.rc == 0 && e.count == count && (first.isEmpty() || e.first == first.toULongLong());
    });
  }

  bool settlesConnected(const QString& name, bool connected) {
    return settle([&] {
      const ConnectionStatus s = backend->status(name.toULongLong());
      return s.rc == 0 && s.connected == connected;
    });
  }

  QString clientName() const { return QStringLiteral("client ") + mock.address(); }

  NmMock mock;
  std::unique_ptr<QDBusConnection> bus;
  std::unique_ptr<NmRemoteAccess> backend;
};

}  // namespace varnel::test

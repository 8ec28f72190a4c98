// What the tests of the NetworkManager backend share: the mock, a client connection to its bus
// and a way to let the event loop run until something holds.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <memory>

#include "nm_mock.h"
#include "wait.h"
#include "watch/nm_remote_access.h"

namespace varnel::test {

// Only signals can bring changes: the safety read never comes during a test.
inline constexpr NmOptions SignalsOnly{300, 3600 * 1000, 100, 400};
// The safety read comes several times a second.
inline constexpr NmOptions Refreshing{300, 200, 100, 400};

class NmBackendTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mock.start()); }

  void TearDown() override {
    backend.reset();
    mock.stop();
  }

  NmRemoteAccess& open(NmOptions options) {
    backend = std::make_unique<NmRemoteAccess>(mock.address(), options);
    return *backend;
  }

  // Waits for a readable snapshot with `count` dial-up connections, the first being `first`.
  bool settlesTo(std::uint32_t count, const QString& first = {}) {
    return waitUntil([&] {
      const Enumeration e = backend->enumerate();
      return e.rc == 0 && e.count == count && (first.isEmpty() || e.first == first.toULongLong());
    });
  }

  bool settlesConnected(const QString& name, bool connected) {
    return waitUntil([&] {
      const ConnectionStatus s = backend->status(name.toULongLong());
      return s.rc == 0 && s.connected == connected;
    });
  }

  NmMock mock;
  std::unique_ptr<NmRemoteAccess> backend;
};

}  // namespace varnel::test

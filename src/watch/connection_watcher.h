// A worker thread that polls the dial-up connections every 200 ms, keeps the two connection
// flags and posts the four transitions to the monitor.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/clock.h"
#include "framework/message_box.h"
#include "watch/remote_access.h"

namespace varnel {

enum class Notification : std::uint32_t {
  LineUp = 1224,
  LineDown = 1225,
  NetUp = 1234,
  NetDown = 1235,
};

// Delivers a notification to the monitor's thread; called on the watcher thread. Notifications
// arrive in the order posted.
class NotificationPoster {
 public:
  virtual ~NotificationPoster() = default;
  virtual void post(Notification n) = 0;
};

// Written by the watcher alone, read by the monitor's thread one word at a time.
struct ConnectionFlags {
  std::atomic<std::uint32_t> lineUp{0};
  std::atomic<std::uint32_t> netUp{0};
};

}  // namespace varnel

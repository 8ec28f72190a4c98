// Starting and stopping the connection watcher, as the monitor sees it.
#pragma once

namespace varnel {

class WatcherControl {
 public:
  virtual ~WatcherControl() = default;
  virtual void startWatcher() = 0;
  virtual void stopWatcher() = 0;
};

}  // namespace varnel

// One copy of the program per user: two copies on one profile write their totals over each
// other's. The first copy holds a name on the session bus or, where no session bus answers, an
// flock on a file in $XDG_RUNTIME_DIR with a local socket beside it; a later copy asks it to show
// its monitor window and ends. The bus and the kernel let go of both however a copy ends, kill -9
// included, and each gives exactly one of two copies started at once the claim.
#pragma once

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

namespace varnel {

// The metainfo's id: the name on the bus, and the lock's and the socket's in the runtime folder.
inline constexpr char OneCopyId[] = "com.quillfen.varnel";

class OneCopy final {
 public:
  // `runtimeDir`: where the lock goes without a bus; none when empty, and then every copy runs.
  OneCopy(QDBusConnection sessionBus, QString runtimeDir);
  ~OneCopy();
  OneCopy(const OneCopy&) = delete;
  OneCopy& operator=(const OneCopy&) = delete;

  // Whether this copy is the one; false when another holds the name or the lock. Requests
  // queued until the event loop runs: a later copy that comes meanwhile waits for it.
  bool claim();
  // When another holds it: asks that one to show its monitor window; whether it did.
  bool askToShow();
  // When this one holds it: what a later copy's request runs, on this thread's event loop.
  void onShowRequested(std::function<void()> show) { show_ = std::move(show); }

 private:
  class BusObject;

  bool claimOnBus(bool& claimed);
  bool claimLock();
  QString socketPath() const;
  bool listenOnSocket();
  void acceptRequests();
  void showRequested();

  QDBusConnection bus_;
  QString runtimeDir_;
  bool onBus_ = false;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::unique_ptr<BusObject> busObject_;
  std::unique_ptr<QSocketNotifier> listening_;
  std::function<void()> show_;
};

}  // namespace varnel

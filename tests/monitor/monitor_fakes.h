// Fakes of the monitor's window side and timer that write what they are asked into a log, and
// the controller on them.
#pragma once

#include <string>
#include <vector>

#include "framework/fake_clock.h"
#include "framework/fake_message_box.h"
#include "monitor/monitor_controller.h"
#include "store/fake_profile.h"
#include "watch/fakes.h"
#include "watch/line_control.h"

namespace varnel {

using Log = std::vector<std::string>;

class FakeWindow final : public WindowSide {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}
  void refreshTexts(const DisplayTexts& t) override {
    shown = t;
    log_.push_back("refresh");
  }
  void enableDisconnectButton(bool on) override {
    log_.push_back(on ? "enableDisconnect" : "disableDisconnect");
  }
  void addTrayIcon() override { log_.push_back("addTrayIcon"); }
  void removeTrayIcon() override { log_.push_back("removeTrayIcon"); }
  void showClosingNotice() override { log_.push_back("showClosingNotice"); }
  void destroyClosingNotice() override { log_.push_back("destroyClosingNotice"); }
  WindowPos windowPosition() override { return {-20, 15}; }
  DisplayTexts shown;

 private:
  Log& log_;
};

class FakeWatcher final : public WatcherControl {
 public:
  explicit FakeWatcher(Log& log) : log_(log) {}
  void startWatcher() override { log_.push_back("startWatcher"); }
  void stopWatcher() override { log_.push_back("stopWatcher"); }

 private:
  Log& log_;
};

class FakeTimer final : public TickTimer {
 public:
  explicit FakeTimer(Log& log) : log_(log) {}
  int startTimer(std::uint32_t id, std::uint32_t ms) override {
    log_.push_back("startTimer " + std::to_string(id) + " " + std::to_string(ms));
    return 7;
  }
  void killTimer(int id) override { log_.push_back("killTimer " + std::to_string(id)); }

 private:
  Log& log_;
};

// The controller on plain fakes; the clock, profile, watcher, window and timer write into `log`
// (the remote too, once told to).
struct ControllerRig {
  Log log;
  test::FakeClock clock{log};
  FakeProfile profile{log};
  SettingsStore store{profile};
  ConnectionFlags flags;
  FakeWatcher watcher{log};
  test::FakeRemote remote;
  MonitorState state;
  LineControl line{remote, clock, state.lastHangUpTick};
  FakeWindow window{log};
  FakeTimer timer{log};
  FakeMessageBox messages;
  MonitorController controller{state, {clock, store, flags, watcher, line, window, timer}};
};

}  // namespace varnel

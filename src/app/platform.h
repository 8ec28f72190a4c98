// The machine the program runs on, as far as the program reaches it: main fills it from the real
// one, tests from fixtures, so that no test sees the machine's own processes or profile.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "framework/clock.h"
#include "watch/pppd_remote_access.h"

namespace varnel {

struct Platform {
  Clock& clock;
  // The profile's INI file.
  QString profilePath;
  // The usage history's SQLite file.
  std::string historyPath;
  // The system bus, where NetworkManager is. The session bus stays the environment's: Qt's tray
  // icon reaches it from there, and the notices must go where the icon is.
  QString systemBusAddress;
  // Where the kernel's and pppd's files are (/proc, /run, /sys, /etc), and pppd's programs. The
  // interfaces' byte counters of the idle hang-up are under /sys too.
  std::string procRoot;
  std::string runRoot;
  std::string sysRoot;
  std::string etcRoot;
  std::string pon;
  std::vector<std::string> pppdPrograms;
};

// The machine's paths with `root` in place of /: the real ones for an empty root.
Platform platformUnder(const std::string& root, Clock& clock, QString profilePath,
                       std::string historyPath, QString systemBusAddress);

// The real machine: the profile in the user's configuration, the bus from the environment. In a
// build with the test hooks, $VARNEL_TEST_ROOT stands for / in the machine's paths, so that a
// test can run the program on an empty machine.
Platform machinePlatform(Clock& clock);

// The pppd backend's options on the platform, with the watch on inotify and rtnetlink.
PppdOptions pppdOptions(const Platform& platform);

}  // namespace varnel

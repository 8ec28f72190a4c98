// The inotify install watch against a temporary directory, driven by the event loop.
#include "watch/pppd_install_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varnel {
namespace {

class InstallWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnel-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  bool watch(const std::vector<std::string>& programs) {
    return inotify.watch(programs, [this](bool watching) { told.push_back(watching); });
  }
  // Runs the event loop until `count` tells have come, for at most 10 s.
  bool toldTimes(std::size_t count) {
    const QDeadlineTimer deadline(10000);
    while (told.size() < count && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return told.size() >= count;
  }
  // What is queued already is read: the kernel queues an event within the call that causes it.
  void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::filesystem::path dir;
  InotifyInstallWatch inotify;
  std::vector<bool> told;
};

TEST_F(InstallWatchTest, TellsOfTheProgramAloneAndOfItsDirectoryGone) {
  ASSERT_TRUE(watch({(dir / "pppd").string()}));
  std::ofstream(dir / "pppdump").put('\n');  // another program beside it wakes no one
  drain();
  EXPECT_TRUE(told.empty());

  std::ofstream(dir / "pppd").put('\n');
  ASSERT_TRUE(toldTimes(1));
  EXPECT_EQ(told, std::vector<bool>{true});

  std::filesystem::remove_all(dir);
  ASSERT_TRUE(toldTimes(2));
  EXPECT_FALSE(told.back());  // gone with its directory: no longer watched
}

TEST_F(InstallWatchTest, ADirectoryMissingCannotBeWatched) {
  EXPECT_FALSE(watch({(dir / "pppd").string(), (dir / "missing/pppd").string()}));
}

// /sbin and /usr/sbin can be one directory; a pppd put there is told of once.
TEST_F(InstallWatchTest, OneDirectoryUnderTwoNames) {
  std::filesystem::create_directory_symlink(dir, dir.string() + "-link");
  ASSERT_TRUE(watch({(dir / "pppd").string(), dir.string() + "-link/pppd"}));
  std::ofstream(dir / "pppd").put('\n');
  ASSERT_TRUE(toldTimes(1));
  drain();
  EXPECT_EQ(told, std::vector<bool>{true});
  std::filesystem::remove(dir.string() + "-link");
}

}  // namespace
}  // namespace varnel

// The pppd watch on inotify against a temporary tree of a program's directory and a run
// directory, driven by the event loop; and the reading of the kernel's link messages.
#include "watch/pppd_watch.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "wait.h"
#include "watch/pppd_values.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

class WatchTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-watch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directories(dir / "sbin");
    fs::create_directories(dir / "run");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::string program() const { return (dir / "sbin/pppd").string(); }
  bool watch(std::vector<std::string> programs = {}) {
    if (programs.empty()) programs = {program()};
    return system.watch({programs, (dir / "run").string()},
                        [this](bool watching) { told.push_back(watching); });
  }
  bool toldTimes(std::size_t count) {
    return test::waitUntil([&] { return told.size() >= count; });
  }
  // What is queued already is read: the kernel queues an event within the call that causes it.
  void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  static void write(const fs::path& path) { std::ofstream(path).put('\n'); }

  fs::path dir;
  SystemPppdWatch system;
  std::vector<bool> told;
};

// Each thing a starting pppd does is news, one at a time; what other programs do beside it is
// not.
TEST_F(WatchTest, TellsOfWhatPppdDoesAndOfNothingElse) {
  write(dir / "sbin/pppd");
  ASSERT_TRUE(watch());
  struct Step {
    const char* name;
    std::function<void()> quiet;  // another program's doing, beside pppd's
    std::function<void()> news;
  };
  const fs::path run = dir / "run";
  const std::vector<Step> steps = {
      {"ProgramRun", [&] { write(dir / "sbin/pppdump"); },
       [&] { std::ifstream(dir / "sbin/pppd").get(); }},  // as an exec opens it
      {"DatabaseMade", [&] { write(run / "utmp"); }, [&] { write(run / "pppd2.tdb"); }},
      {"DatabaseOpened", [&] { std::ifstream(run / "utmp").get(); },
       [&] { std::ifstream(run / "pppd2.tdb").get(); }},
      {"LockDirectoryMade", [&] { fs::create_directory(run / "user"); },
       [&] { fs::create_directory(run / "lock"); }},
      {"LockFileMade", [&] { write(run / "lock/subsys"); },
       [&] { write(run / "lock/LCK..ttyS0"); }},
      {"PidFileMade", [&] { std::ifstream(run / "utmp").get(); }, [&] { write(run / "ppp0.pid"); }},
      {"LinkPidFileRemoved", [&] { fs::remove(run / "utmp"); },
       [&] {
         write(run / "ppp-provider.pid");
         fs::remove(run / "ppp-provider.pid");
       }},
      {"PppdDirectoryMade", [] {}, [&] { fs::create_directory(run / "pppd"); }},
      {"PidFileBelowIt", [] {}, [&] { write(run / "pppd/ppp0.pid"); }},
      {"LockFileRemoved", [] {}, [&] { fs::remove(run / "lock/LCK..ttyS0"); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const std::size_t before = told.size();
    s.quiet();
    drain();
    EXPECT_EQ(told.size(), before);
    s.news();
    ASSERT_TRUE(toldTimes(before + 1));
    drain();  // one step may be two events, but is never news of another
    EXPECT_TRUE(told.back());
    told.resize(before + 1);
  }
}

// A program installed is watched for its runs from then on, also once it is replaced, as an
// upgrade renames the new file over the old one.
TEST_F(WatchTest, AProgramInstalledOrReplacedIsWatchedForItsRuns) {
  ASSERT_TRUE(watch());
  write(dir / "sbin/pppd");
  ASSERT_TRUE(toldTimes(1));
  std::ifstream(dir / "sbin/pppd").get();
  ASSERT_TRUE(toldTimes(2));

  write(dir / "sbin/pppd.new");
  fs::rename(dir / "sbin/pppd.new", dir / "sbin/pppd");
  ASSERT_TRUE(toldTimes(3));
  drain();
  const std::size_t before = told.size();
  std::ifstream(dir / "sbin/pppd").get();
  ASSERT_TRUE(toldTimes(before + 1));
}

TEST_F(WatchTest, TellsWhenARequiredDirectoryGoes) {
  ASSERT_TRUE(watch());
  fs::remove_all(dir / "sbin");
  ASSERT_TRUE(toldTimes(1));
  EXPECT_FALSE(told.back());  // gone with its directory: no longer watched
}

TEST_F(WatchTest, ADirectoryMissingCannotBeWatched) {
  EXPECT_FALSE(watch({program(), (dir / "missing/pppd").string()}));
}

// /sbin and /usr/sbin can be one directory; a pppd put there is told of once.
TEST_F(WatchTest, OneDirectoryUnderTwoNames) {
  fs::create_directory_symlink(dir / "sbin", dir / "bin");
  ASSERT_TRUE(watch({program(), (dir / "bin/pppd").string()}));
  write(dir / "sbin/pppd");
  ASSERT_TRUE(toldTimes(1));
  drain();
  EXPECT_EQ(told, std::vector<bool>{true});
}

// A datagram of link messages as the kernel sends them: a header and an ifinfomsg each.
std::string linkMessages(const std::vector<std::pair<std::uint16_t, unsigned short>>& messages) {
  std::string datagram;
  for (const auto& [type, interfaceType] : messages) {
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    header.nlmsg_type = type;
    ifinfomsg link{};
    link.ifi_type = interfaceType;
    std::string message(NLMSG_SPACE(sizeof(ifinfomsg)), '\0');
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + NLMSG_HDRLEN, &link, sizeof link);
    datagram += message;
  }
  return datagram;
}

TEST(LinkMessages, OnlyAPppInterfacesAreNews) {
  struct Case {
    const char* name;
    std::string datagram;
    bool news;
  };
  const std::string ppp = linkMessages({{RTM_NEWLINK, ARPHRD_PPP}});
  for (const Case& c : std::vector<Case>{
           {"PppAppears", ppp, true},
           {"PppGoes", linkMessages({{RTM_DELLINK, ARPHRD_PPP}}), true},
           {"Ethernet", linkMessages({{RTM_NEWLINK, ARPHRD_ETHER}}), false},
           {"PppSecond", linkMessages({{RTM_NEWLINK, ARPHRD_ETHER}, {RTM_NEWLINK, ARPHRD_PPP}}),
            true},
           {"AddressNotLink", linkMessages({{RTM_NEWADDR, ARPHRD_PPP}}), false},
           {"Truncated", ppp.substr(0, NLMSG_HDRLEN + 2), false},
           {"Empty", "", false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pppd::tellsOfPppInterface(c.datagram), c.news);
  }
}

}  // namespace
}  // namespace varnel

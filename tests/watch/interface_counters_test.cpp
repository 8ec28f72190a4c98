/*
 * Checks that an interface's received and sent byte counts come from two files under class/net,
 * and that a read gives nothing when either count is missing or malformed. Each test writes its
 * files with put() into the temporary tree that SetUp() makes, then reads them through a reader
 * that counters() roots there.
 */
#include "watch/interface_counters.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace varnel {
namespace {

namespace fs = std::filesystem;

// A sys tree of its own in a fresh temporary folder.
class SysfsCounters : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-sys-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path statistics(const std::string& interface) const {
    return root_ / "class/net" / interface / "statistics";
  }
  void put(const std::string& interface, const std::string& rx, const std::string& tx) const {
    fs::create_directories(statistics(interface));
    std::ofstream(statistics(interface) / "rx_bytes") << rx;
    std::ofstream(statistics(interface) / "tx_bytes") << tx;
  }

  fs::path root_;
  SysfsInterfaceCounters counters() const { return SysfsInterfaceCounters(root_.string()); }
};

TEST_F(SysfsCounters, ReadsBothCountersOfTheInterface) {
  // The second count is 2^64 - 1, which a signed or narrower type on the way could not carry.
  put("ppp0", "1234\n", "18446744073709551615\n");
  put("wwan0", "5\n", "6\n");
  const auto read = counters().read("ppp0");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rx, 1234u);
  EXPECT_EQ(read->tx, 18446744073709551615u);
  EXPECT_EQ(counters().read("wwan0")->tx, 6u);
}

TEST_F(SysfsCounters, AnythingButTwoNumbersIsUnreadable) {
  // The last rx and tx pair in the first row holds 2^64, one past the range, which must be refused
  // and not wrapped or clamped. "1.5" and "1 2" begin with a valid number, so stopping at the
  // first odd character is not enough.
  const struct {
    const char* rx;
    const char* tx;
  } cases[] = {
      {"", "1\n"},      {"abc\n", "1\n"}, {"-1\n", "1\n"}, {"1\n", "18446744073709551616\n"},
      {"1.5\n", "1\n"}, {"1 2\n", "1\n"}, {"\n", "1\n"}};
  for (const auto& c : cases) {
    put("ppp0", c.rx, c.tx);
    EXPECT_EQ(counters().read("ppp0"), std::nullopt) << '"' << c.rx << "\" \"" << c.tx << '"';
  }
}

TEST_F(SysfsCounters, AGoneOrRenamedInterfaceIsUnreadable) {
  put("ppp0", "1\n", "2\n");
  // One reader serves all the looks, so anything it kept from the first read would show after the
  // rename.
  auto c = counters();
  ASSERT_TRUE(c.read("ppp0").has_value());
  fs::rename(root_ / "class/net/ppp0", root_ / "class/net/ppp1");
  EXPECT_EQ(c.read("ppp0"), std::nullopt);
  fs::remove_all(root_ / "class/net/ppp1");
  EXPECT_EQ(c.read("ppp1"), std::nullopt);
  // One counter missing.
  put("ppp2", "1\n", "2\n");
  fs::remove(statistics("ppp2") / "tx_bytes");
  EXPECT_EQ(c.read("ppp2"), std::nullopt);
}

TEST_F(SysfsCounters, ANameNeverLeadsOutOfTheInterfaces) {
  put("ppp0", "1\n", "2\n");
  // These files are what class/net/../statistics resolves to, so ".." would yield numbers if the
  // name were merely joined to the path.
  fs::create_directories(root_ / "class/statistics");
  std::ofstream(root_ / "class/statistics/rx_bytes") << "1\n";
  std::ofstream(root_ / "class/statistics/tx_bytes") << "1\n";
  for (const char* name : {"", ".", "..", "../ppp0", "ppp0/", "/ppp0"}) {
    EXPECT_EQ(counters().read(name), std::nullopt) << '"' << name << '"';
  }
}

}  // namespace
}  // namespace varnel

/*
 * Checks the Japanese texts shown for durations and for the watched kind, and what the display
 * holds before anything is written to it. Both formatters write into a string the caller owns, and
 * a format or kind they don't know leaves that string as it was. The tests therefore start from a
 * filled string, to tell replacing from appending and from leaving alone.
 */
#include "accounting/display_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "accounting/types.h"

namespace varnel {
namespace {

struct DurationCase {
  std::uint32_t format;
  std::uint32_t seconds;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const DurationCase& c) {
  return os << c.seconds << " s in format " << c.format;
}

class Duration : public testing::TestWithParam<DurationCase> {};

TEST_P(Duration, Renders) {
  std::string text = "old";
  formatDuration(GetParam().format, GetParam().seconds, text);
  EXPECT_EQ(text, GetParam().expected);
}

// The leading unit is neither padded nor limited, while the units after it always take two digits.
// The largest 32-bit value, 4294967295 s, is 1193046 hours with 1695 s over, which is 28 minutes
// and 15 seconds.
INSTANTIATE_TEST_SUITE_P(
    Formats, Duration,
    testing::Values(DurationCase{0, 0, "0秒"}, DurationCase{1, 0, "0分 00秒"},
                    DurationCase{2, 0, "0時間 00分 00秒"}, DurationCase{0, 725, "725秒"},
                    DurationCase{1, 725, "12分 05秒"}, DurationCase{2, 725, "0時間 12分 05秒"},
                    DurationCase{1, 59, "0分 59秒"}, DurationCase{1, 60, "1分 00秒"},
                    DurationCase{2, 3599, "0時間 59分 59秒"},
                    DurationCase{2, 3600, "1時間 00分 00秒"}, DurationCase{0, 3599999, "3599999秒"},
                    DurationCase{1, 3599999, "59999分 59秒"},
                    DurationCase{2, 3599999, "999時間 59分 59秒"},
                    DurationCase{2, 3600000, "1000時間 00分 00秒"},
                    DurationCase{0, 4294967295u, "4294967295秒"},
                    DurationCase{2, 4294967295u, "1193046時間 28分 15秒"}));

TEST(Duration, UnknownFormatLeavesTheText) {
  std::string empty;
  formatDuration(3, 725, empty);
  EXPECT_EQ(empty, "");
  std::string shown = "12分 05秒";
  formatDuration(0xFFFFFFFFu, 1, shown);
  EXPECT_EQ(shown, "12分 05秒");
}

TEST(WatchTargetLabel, NamesTheWatchedKindAndIgnoresUnknownValues) {
  std::string text = "x";
  formatWatchTarget(WatchTarget::phone, text);
  EXPECT_EQ(text, "電話");
  formatWatchTarget(WatchTarget::net, text);
  EXPECT_EQ(text, "ネット");
  // The unknown value comes right after the net label, so an unchanged text shows it was ignored
  // and not turned into the label for none.
  formatWatchTarget(7, text);
  EXPECT_EQ(text, "ネット");
  formatWatchTarget(WatchTarget::none, text);
  EXPECT_EQ(text, "無効");
}

TEST(DisplayTexts, StartWithTheInitialContents) {
  // Const, so these are the contents from construction alone, before a formatter has run.
  const DisplayTexts t;
  EXPECT_EQ(t.phoneStatusText, "未接続");
  EXPECT_EQ(t.netStatusText, "------");
  EXPECT_EQ(t.watchTargetText, "無効");
  EXPECT_TRUE(t.phoneTimeText.empty());
  EXPECT_TRUE(t.netTimeText.empty());
  EXPECT_TRUE(t.limitTimeText.empty());
}

}  // namespace
}  // namespace varnel

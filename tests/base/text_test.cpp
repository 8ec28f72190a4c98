/*
 * Checks the two text helpers: parseDigits through a table that pairs each text with its number or
 * with nullopt, and formatMessage through whole results.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace varnel {
namespace {

struct DigitsCase {
  std::string_view text;
  std::optional<std::uint32_t> value;
};

// GoogleTest prints a failing parameter through this operator, so the text tried is readable and
// its quotes show an empty one.
std::ostream& operator<<(std::ostream& os, const DigitsCase& c) {
  return os << '"' << c.text << '"';
}

class Digits : public testing::TestWithParam<DigitsCase> {};

TEST_P(Digits, OnlyPlainUnsigned32BitDecimalsAreNumbers) {
  EXPECT_EQ(parseDigits(GetParam().text), GetParam().value);
}

// 4294967295 is the largest value that fits; one more must give nullopt and not wrap round to 0.
// Leading zeros are allowed, so 007 is 7.
INSTANTIATE_TEST_SUITE_P(
    Texts, Digits,
    testing::Values(DigitsCase{"0", 0u}, DigitsCase{"180", 180u}, DigitsCase{"007", 7u},
                    DigitsCase{"4294967295", 4294967295u}, DigitsCase{"4294967296", std::nullopt},
                    DigitsCase{"99999999999999999999", std::nullopt},
                    DigitsCase{"", std::nullopt}, DigitsCase{"-1", std::nullopt},
                    DigitsCase{"+1", std::nullopt}, DigitsCase{"12a", std::nullopt},
                    DigitsCase{"abc", std::nullopt}, DigitsCase{"1 2", std::nullopt},
                    DigitsCase{"0x10", std::nullopt}, DigitsCase{"1.5", std::nullopt}));

TEST(FormatMessage, FillsBothPlaceholdersOnly) {
  EXPECT_EQ(formatMessage("%2-%1-%1", "a", "b"), "b-a-a");
  // Text that was filled in is not searched again: the %2 that came from the first argument stays.
  EXPECT_EQ(formatMessage("%1 of %2", "%2", "x"), "%2 of x");
  EXPECT_EQ(formatMessage("100% %3 %", "x"), "100% %3 %");
  // A placeholder whose argument is left out becomes empty.
  EXPECT_EQ(formatMessage("理由: %1%2", "x"), "理由: x");
}

}  // namespace
}  // namespace varnel

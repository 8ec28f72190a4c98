/*
 * Runs parseWindowPos over a table of texts, each with the two numbers it must give. The cases
 * cover well-formed pairs, a separator that is out of place, and numbers that are missing,
 * malformed or too large.
 */
#include "store/value_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace varnel {
namespace {

struct PosCase {
  std::string_view text;
  int left;
  int top;
};

// Lets a failing case show its text, quoted so that leading blanks and the empty text can be seen.
std::ostream& operator<<(std::ostream& os, const PosCase& c) {
  return os << '"' << c.text << '"';
}

class WindowPosText : public testing::TestWithParam<PosCase> {};

TEST_P(WindowPosText, ReadsTwoSignedNumbersJoinedByAComma) {
  const WindowPos pos = parseWindowPos(GetParam().text);
  EXPECT_EQ(pos.left, GetParam().left);
  EXPECT_EQ(pos.top, GetParam().top);
}

// Blanks and a plus sign may precede a number. A number out of range is still passed over, so
// "2147483648,15" gives 0 and 15, whereas ",80" has no first number and gives 0 for both.
INSTANTIATE_TEST_SUITE_P(Texts, WindowPosText,
                         testing::Values(PosCase{"120,80", 120, 80}, PosCase{"-20,15", -20, 15},
                                         PosCase{"0,0", 0, 0}, PosCase{" \t-20, +15", -20, 15},
                                         PosCase{"-2147483648,2147483647", INT32_MIN, INT32_MAX},
                                         PosCase{"120,80,5 tail", 120, 80},
                                         // The comma must follow the first number directly.
                                         PosCase{"120 ,80", 120, 0}, PosCase{"120;80", 120, 0},
                                         PosCase{"120", 120, 0},
                                         // Unreadable numbers count as 0.
                                         PosCase{"", 0, 0}, PosCase{"abc", 0, 0},
                                         PosCase{",80", 0, 0}, PosCase{"+-5,7", 0, 0},
                                         PosCase{"- 5,7", 0, 0}, PosCase{"120,x", 120, 0},
                                         PosCase{"120,", 120, 0}, PosCase{"2147483648,15", 0, 15},
                                         PosCase{"15,-99999999999", 15, 0}));

}  // namespace
}  // namespace varnel

/*
 * Pins down how field text turns into stored values and back: reading and storing unsigned
 * numbers, finding the checked radio button, measuring text in CP932 bytes and storing it under a
 * limit. Tables of ParseCase and LengthCase feed the parameterized tests, and their stream
 * operators make a failing case readable. The save tests check the returned Failure and the stored
 * value separately, since a refusal does not always leave the value alone.
 */
#include "framework/data_exchange.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "base/time_types.h"

namespace varnel {
namespace {

// Shows tabs and the ends of the text, so that the generated test names read well.
std::ostream& printQuoted(std::ostream& os, const std::string& text) {
  os << '"';
  for (const char c : text) {
    if (c == '\t') {
      os << "\\t";
    } else {
      os << c;
    }
  }
  return os << '"';
}

// An empty `expected` means the text is refused, which differs from reading 0.
struct ParseCase {
  std::string text;
  std::optional<std::uint32_t> expected;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  printQuoted(os, c.text) << " -> ";
  return c.expected ? os << *c.expected : os << "refused";
}

class ParseUnsigned : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseUnsigned, ReadsTheFieldText) {
  EXPECT_EQ(parseUnsigned(GetParam().text), GetParam().expected);
}

// 2 + 29 = 31 bytes, just the length that is read. Adding "abc" puts the letters from byte 32 on,
// while cutting to 30 and adding "x" puts that letter at byte 31.
const std::string twelveThenBlanksTo31 = "12" + std::string(29, ' ');

// Blanks and tabs around the digits are skipped, but not those within. Too large a number is not
// refused but held at 4294967295. "+5" is read while "+0" is refused, although "0" and "00" pass.
INSTANTIATE_TEST_SUITE_P(
    Rule, ParseUnsigned,
    testing::Values(ParseCase{" 180 ", 180}, ParseCase{"007", 7}, ParseCase{"0", 0},
                    ParseCase{"00", 0}, ParseCase{"+5", 5}, ParseCase{" \t42\t ", 42},
                    ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt},
                    ParseCase{"-1", std::nullopt}, ParseCase{" -1", std::nullopt},
                    ParseCase{"- 1", std::nullopt}, ParseCase{"1.5", std::nullopt},
                    ParseCase{"12a", std::nullopt}, ParseCase{"1 2", std::nullopt},
                    ParseCase{"+", std::nullopt}, ParseCase{"+0", std::nullopt},
                    ParseCase{"+ 5", std::nullopt}, ParseCase{"４２", std::nullopt},
                    ParseCase{"4294967295", 4294967295u}, ParseCase{"4294967296", 4294967295u},
                    ParseCase{"99999999999999999999", 4294967295u},
                    // Only 31 bytes are read: letters from the 32nd on do not count ...
                    ParseCase{twelveThenBlanksTo31 + "abc", 12},
                    // ... but a letter at the 31st does.
                    ParseCase{twelveThenBlanksTo31.substr(0, 30) + "x", std::nullopt}));

TEST(SaveUnsigned, StoresANumberInRange) {
  std::uint32_t value = 7;
  EXPECT_EQ(saveUnsigned(" 180 ", 0, MaxSeconds, value), std::nullopt);
  EXPECT_EQ(value, 180u);
}

// The number is stored even when a Failure comes back, so a caller must look at the result before
// using the value.
TEST(SaveUnsigned, StoresANumberOutOfRangeAndNamesTheBounds) {
  std::uint32_t resetDay = 5;
  EXPECT_EQ(saveUnsigned("29", 0, 28, resetDay),
            (Failure{61714, "0 から 28 までの整数を入力してください。"}));
  EXPECT_EQ(resetDay, 29u);

  std::uint32_t limit = 0;
  // The text is first held at 4294967295; that exceeds the upper bound and is what gets stored.
  EXPECT_EQ(saveUnsigned("4294967296", 0, MaxSeconds, limit),
            (Failure{61714, "0 から 3599999 までの整数を入力してください。"}));
  EXPECT_EQ(limit, 4294967295u);

  std::uint32_t day = 5;
  // With the upper bound at the type's maximum, only the lower one can refuse.
  EXPECT_EQ(saveUnsigned("0", 1, 4294967295u, day),
            (Failure{61714, "1 から 4294967295 までの整数を入力してください。"}));
  EXPECT_EQ(day, 0u);
}

// Here there is no number to store, so the old 42 stays, and the failure carries another id than
// one for the range.
TEST(SaveUnsigned, KeepsTheValueWhenTheTextIsNoNumber) {
  std::uint32_t value = 42;
  EXPECT_EQ(saveUnsigned("12a", 0, MaxSeconds, value),
            (Failure{61719, "正の整数を入力してください。"}));
  EXPECT_EQ(value, 42u);
}

TEST(RadioIndex, IsTheCheckedButtonOrMinusOne) {
  EXPECT_EQ(radioIndex(std::array{false, false, false}), -1);
  EXPECT_EQ(radioIndex(std::array{true, false, false}), 0);
  EXPECT_EQ(radioIndex(std::array{false, false, true}), 2);
}

// `bytes` counts CP932, not the UTF-8 of `text`: "パス" takes 6 bytes in UTF-8 but 4 here.
struct LengthCase {
  std::string text;
  std::size_t bytes;
};

std::ostream& operator<<(std::ostream& os, const LengthCase& c) {
  return printQuoted(os, c.text) << " is " << c.bytes << " bytes";
}

class Cp932Length : public testing::TestWithParam<LengthCase> {};

TEST_P(Cp932Length, CountsSingleAndDoubleByteCharacters) {
  EXPECT_EQ(cp932Length(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Cp932Length,
    testing::Values(LengthCase{"", 0}, LengthCase{"pass word", 9}, LengthCase{"ﾊﾟｽ", 3},
                    LengthCase{"パス", 4}, LengthCase{"abc漢字", 7}, LengthCase{"ｱ全a　", 6},
                    // The edges of the half-width katakana block U+FF61..U+FF9F.
                    LengthCase{"｠｡ﾟﾠ", 6}, LengthCase{"é", 2}, LengthCase{"😀", 2}));

TEST(Cp932Length, CountsEachByteOfACutCharacterAsOneCharacter) {
  // The letter counts 1 and each of the two stray bytes 2, which makes 5.
  EXPECT_EQ(cp932Length("a\xEF\xBD"), 5u);
}

TEST(SaveText, StoresTheTextAndRefusesMoreThanTheLimitInBytes) {
  std::string password;
  EXPECT_EQ(saveText("ﾊﾟｽﾜｰﾄﾞ", 8, password), std::nullopt);
  EXPECT_EQ(password, "ﾊﾟｽﾜｰﾄﾞ");
  // Exactly 8 bytes still fit, so the limit is inclusive.
  EXPECT_EQ(saveText("abcdefgh", 8, password), std::nullopt);

  // Five characters, but ten bytes.
  EXPECT_EQ(saveText("パスワード", 8, password),
            (Failure{61716, "8 文字以内で入力してください。"}));
  // As with numbers out of range, the refused text has been stored all the same.
  EXPECT_EQ(password, "パスワード");
}

TEST(FormatUnsigned, ShowsTheWholeRange) {
  // The largest value would show as -1 if it passed through a signed 32-bit type.
  EXPECT_EQ(formatUnsigned(4294967295u), "4294967295");
}

}  // namespace
}  // namespace varnel

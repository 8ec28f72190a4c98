/*
 * Checks how a password becomes a stored value and how a typed one is compared with it. The stored
 * value's beginning decides the way: text starting with $argon2id$ is treated as a hash, other
 * text is compared as plain bytes. The last test covers wiping a password from memory.
 */
#include "store/password.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace varnel {
namespace {

using namespace std::string_view_literals;
using testing::StartsWith;

TEST(PasswordValue, EmptyPasswordIsTheEmptyValue) {
  EXPECT_EQ(makePasswordValue(""), "");
}

TEST(PasswordValue, HashFormIsSaltedAndOpensOnlyForTheSamePassword) {
  const std::string first = makePasswordValue("pass1234");
  const std::string second = makePasswordValue("pass1234");
  EXPECT_THAT(first, StartsWith("$argon2id$"));
  EXPECT_GT(first.size(), 8u);
  EXPECT_TRUE(isPasswordHash(first));
  EXPECT_NE(first, second);  // a fresh salt each time
  EXPECT_EQ(first.find("pass1234"), std::string::npos);

  EXPECT_TRUE(checkPassword("pass1234", first));
  EXPECT_TRUE(checkPassword("pass1234", second));
  EXPECT_FALSE(checkPassword("pass1235", first));
  EXPECT_FALSE(checkPassword("pass123", first));
  EXPECT_FALSE(checkPassword("", first));
  // Typing the stored hash itself must not open it.
  EXPECT_FALSE(checkPassword(first, first));
}

TEST(PasswordValue, JapanesePasswordRoundTrips) {
  const std::string value = makePasswordValue("パスワード");
  EXPECT_TRUE(checkPassword("パスワード", value));
  EXPECT_FALSE(checkPassword("パスワー", value));
}

TEST(PasswordValue, MalformedHashFormOpensForNothing) {
  // Taken as a hash, never as a plain password, so not even its own text opens it.
  EXPECT_FALSE(checkPassword("$argon2id$garbage", "$argon2id$garbage"));
  EXPECT_FALSE(checkPassword("", "$argon2id$"));
}

struct PlainCase {
  std::string_view typed;
  std::string_view stored;
  bool opens;
};

// Lets a failing case print as readable text.
std::ostream& operator<<(std::ostream& os, const PlainCase& c) {
  return os << '"' << c.typed << "\" against \"" << c.stored << '"';
}

class PlainPassword : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainPassword, ComparedByteForByte) {
  EXPECT_EQ(checkPassword(GetParam().typed, GetParam().stored), GetParam().opens);
  // Confirms that the stored text really took the plain path; "$argon2" lacks the rest of the hash
  // prefix.
  EXPECT_FALSE(isPasswordHash(GetParam().stored));
}

// The sv suffix keeps the trailing NUL, making seven bytes against six. Without it the literal
// would end at the NUL, equal "secret" and open.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainPassword,
    testing::Values(PlainCase{"secret", "secret", true}, PlainCase{"abcdefgh", "abcdefgh", true},
                    PlainCase{"パス", "パス", true}, PlainCase{"Secret", "secret", false},
                    PlainCase{"secre", "secret", false}, PlainCase{"secrets", "secret", false},
                    PlainCase{"", "secret", false}, PlainCase{"secret\0"sv, "secret", false},
                    PlainCase{"$argon2", "$argon2", true}));

TEST(Wipe, ClearsTheWholeBuffer) {
  // The long text forces a large buffer; the short one then reuses it, leaving old characters
  // beyond its end for wipe to clear.
  std::string secret = "a longer secret than the small buffer";
  secret = "short";
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  wipe(secret);
  EXPECT_TRUE(secret.empty());
  // The same address shows the buffer was kept, so the next line may read it up to its full
  // capacity.
  EXPECT_EQ(secret.data(), buffer);
  EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

}  // namespace
}  // namespace varnel

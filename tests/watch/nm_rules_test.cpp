// The NetworkManager backend's rules, on plain values.
#include "watch/nm_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::nm {
namespace {

TEST(NmRules, DialUpTypesAndBluetoothInItsDunKindOnly) {
  const struct {
    const char* type;
    const char* bluetoothType;
    bool dialUp;
  } cases[] = {
      {"gsm", "", true},
      {"cdma", "", true},
      {"pppoe", "", true},
      {"adsl", "", true},
      {"bluetooth", "dun", true},
      {"bluetooth", "panu", false},
      {"bluetooth", "", false},
      {"802-3-ethernet", "", false},
      {"802-11-wireless", "", false},
      {"vpn", "", false},
      {"gsm", "panu", true},
      {"GSM", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isDialUpProfile(c.type, c.bluetoothType), c.dialUp)
        << c.type << " " << c.bluetoothType;
  }
  EXPECT_FALSE(isDialUpType("bluetooth"));  // a link's type alone does not say
}

// What each failure does to a read of one connection, to the list's retry, and to a connect.
TEST(NmRules, EachFailureAndWhatItDoes) {
  using enum Failure;
  using enum ReadAction;
  const struct {
    Failure failure;
    ReadAction read;
    bool retry;
    bool serviceAbsent;
  } cases[] = {
      {WrongType, NotDialUp, true, false}, {NoOwner, ServiceDown, false, true},
      {NoBus, ServiceDown, true, true},    {NoAnswer, ServiceDown, true, false},
      {Gone, Drop, true, false},           {Refused, NotDialUp, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    const FailureRule rule = ruleFor(c.failure);
    EXPECT_EQ(rule.read, c.read);
    EXPECT_EQ(rule.retry, c.retry);
    EXPECT_EQ(rule.serviceAbsent, c.serviceAbsent);
  }
}

// One profile's answer: its settings, or a failure.
struct Answer {
  std::string path;
  Profile profile;
  std::optional<Failure> failure = std::nullopt;
};

using Kind = ConnectChoice::Kind;

TEST(NmRules, ConnectChoosesTheMostRecentlyUsedDialUpProfileOnceAllHaveAnswered) {
  const struct {
    const char* name;
    std::vector<Answer> answers;
    Kind kind;
    std::string text;
  } cases[] = {
      {"none listed", {}, Kind::NothingToDial, ""},
      {"no dial-up profile",
       {{"/lan", {"802-3-ethernet", "", 900}}, {"/pan", {"bluetooth", "panu", 800}}},
       Kind::NothingToDial,
       ""},
      {"the latest dial-up one; others skipped",
       {{"/lan", {"802-3-ethernet", "", 900}},
        {"/private", {}, Failure::Refused},
        {"/old", {"gsm", "", 100}},
        {"/dsl", {"pppoe", "", 300}},
        {"/dun", {"bluetooth", "dun", 200}}},
       Kind::Activate,
       "/dsl"},
      {"never used is still a choice", {{"/gsm", {"gsm", "", 0}}}, Kind::Activate, "/gsm"},
      {"a tie goes to the first to answer",
       {{"/a", {"gsm", "", 5}}, {"/b", {"cdma", "", 5}}},
       Kind::Activate,
       "/a"},
      {"one unanswered makes no choice sure",
       {{"/dsl", {"pppoe", "", 300}},
        {"/slow", {}, Failure::NoAnswer},
        {"/x", {}, Failure::NoAnswer}},
       Kind::Unanswered,
       "/slow"},
      {"a vanished profile is skipped",
       {{"/gone", {}, Failure::Gone}, {"/dsl", {"pppoe", "", 300}}},
       Kind::Activate,
       "/dsl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSearch search(c.answers.size());
    for (const Answer& a : c.answers) {
      EXPECT_FALSE(search.choice().has_value());  // not before the last answer
      if (a.failure) {
        search.failed(*a.failure, a.path);  // the path stands in for the reason
      } else {
        search.found(a.path, a.profile);
      }
    }
    const auto choice = search.choice();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->kind, c.kind);
    EXPECT_EQ(choice->text, c.text);
  }
}

// A list that cannot be read: NetworkManager absent leaves the dialling to another source; one
// that does not answer is reported.
TEST(NmRules, AConnectWhoseListFailed) {
  EXPECT_EQ(ProfileSearch::listFailed(Failure::NoOwner, "no owner").kind, Kind::NothingToDial);
  EXPECT_EQ(ProfileSearch::listFailed(Failure::NoBus, "no bus").kind, Kind::NothingToDial);
  const ConnectChoice frozen = ProfileSearch::listFailed(Failure::NoAnswer, "no reply");
  EXPECT_EQ(frozen.kind, Kind::Unanswered);
  EXPECT_EQ(frozen.text, "no reply");
  EXPECT_EQ(ProfileSearch::listFailed(Failure::Refused, "denied").kind, Kind::Unanswered);
}

TEST(NmRules, RetryPauseDoublesUpToTheLastAndStartsAgainAfterASuccess) {
  RetryPause pause(1000, 5000);
  std::vector<int> pauses;
  for (int i = 0; i < 5; ++i) pauses.push_back(pause.next());
  EXPECT_EQ(pauses, (std::vector<int>{1000, 2000, 4000, 5000, 5000}));
  pause.reset();
  EXPECT_EQ(pause.next(), 1000);
}

std::vector<std::string> startAll(ReadQueue& q) {
  std::vector<std::string> started;
  while (const auto path = q.start()) started.push_back(*path);
  return started;
}

TEST(NmRules, ReadsTakeTurnsAFewAtATimeInOrder) {
  ReadQueue q(2);
  for (const char* p : {"a", "b", "c", "d"}) q.push(p, 1);
  EXPECT_EQ(startAll(q), (std::vector<std::string>{"a", "b"}));
  q.done();
  EXPECT_EQ(startAll(q), std::vector<std::string>{"c"});
  q.done();
  q.done();
  EXPECT_EQ(startAll(q), std::vector<std::string>{"d"});
  q.done();
  q.done();  // a surplus end gives no extra turn
  for (const char* p : {"e", "f", "g"}) q.push(p, 1);
  EXPECT_EQ(startAll(q), (std::vector<std::string>{"e", "f"}));
}

// The replies of an older generation never come back: their turns are not waited for, and what
// was still waiting is not read.
TEST(NmRules, ANewGenerationVoidsTheOlderReads) {
  ReadQueue q(2);
  for (const char* p : {"a", "b", "c"}) q.push(p, 1);
  EXPECT_EQ(startAll(q), (std::vector<std::string>{"a", "b"}));
  q.push("x", 2);
  q.push("y", 2);
  EXPECT_EQ(startAll(q), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace varnel::nm

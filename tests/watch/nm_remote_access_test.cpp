#include "watch/nm_remote_access.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "nm_test_support.h"
#include "wait.h"
#include "watch/line_control.h"
#include "watch/nm_values.h"

namespace varnel::test {
namespace {

const QString Ethernet = QStringLiteral("802-3-ethernet");
constexpr std::uint32_t Activating = 1;
constexpr std::uint32_t Activated = 2;
constexpr std::uint32_t Deactivating = 3;
constexpr std::uint32_t Deactivated = 4;

class DialUpLifecycle : public NmBackendTest, public testing::WithParamInterface<const char*> {};

// An ethernet connection older than the dial-up one sits beside it all along and never counts.
TEST_P(DialUpLifecycle, FollowsEveryStateUntilGone) {
  const QString type = QString::fromLatin1(GetParam());
  ASSERT_TRUE(mock.addDialUp("2", Ethernet, Activated));
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(0));

  ASSERT_TRUE(mock.addDialUp("7", type, Activating));
  ASSERT_TRUE(settlesTo(1, "7"));
  EXPECT_TRUE(settlesConnected("7", false));
  ASSERT_TRUE(mock.setState("7", Activated));
  EXPECT_TRUE(settlesConnected("7", true));
  ASSERT_TRUE(mock.setState("7", Deactivating));
  EXPECT_TRUE(settlesConnected("7", false));
  ASSERT_TRUE(mock.setState("7", Deactivated));
  EXPECT_TRUE(settlesConnected("7", false));
  EXPECT_TRUE(settlesTo(1, "7"));  // still listed, so the line is still in use

  ASSERT_TRUE(mock.remove("7"));
  EXPECT_TRUE(settlesTo(0));
  EXPECT_EQ(backend->status(7).rc, RemoteError::NoSuchConnection);
}

INSTANTIATE_TEST_SUITE_P(Types, DialUpLifecycle, testing::Values("gsm", "pppoe"),
                         [](const testing::TestParamInfo<const char*>& type) {
                           return std::string(type.param);
                         });

enum class ListOrder { OldestFirst, NewestFirst };

std::ostream& operator<<(std::ostream& os, ListOrder o) {
  return os << (o == ListOrder::OldestFirst ? "OldestFirst" : "NewestFirst");
}

class FirstConnection : public NmBackendTest, public testing::WithParamInterface<ListOrder> {};

// 9, 10 and 11 also tell a numeric order from a textual one.
TEST_P(FirstConnection, IsTheOldestWhateverTheListOrderAndTheRestFollowInAge) {
  ASSERT_TRUE(mock.addDialUp("9", "gsm", Activating));
  ASSERT_TRUE(mock.addDialUp("10", "pppoe", Activated));
  ASSERT_TRUE(mock.addDialUp("11", "cdma", Activating));
  if (GetParam() == ListOrder::NewestFirst) {
    ASSERT_TRUE(mock.setActiveOrder({"11", "10", "9"}));
  }
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(3, "9"));
  const Enumeration e = backend->enumerate();
  EXPECT_EQ(std::vector(e.listedNext().begin(), e.listedNext().end()),
            (std::vector<ConnectionHandle>{10, 11}));
  EXPECT_TRUE(settlesConnected("9", false));
  EXPECT_TRUE(settlesConnected("10", true));
}

INSTANTIATE_TEST_SUITE_P(Orders, FirstConnection,
                         testing::Values(ListOrder::OldestFirst, ListOrder::NewestFirst),
                         testing::PrintToStringParamName());

TEST_F(NmBackendTest, MoreThan32DialUpConnectionsAreCountedAndTheOldestListed) {
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(mock.addDialUp(QString::number(i), "gsm", Activated));
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(40, "1"));
  const Enumeration e = backend->enumerate();
  ASSERT_EQ(e.listedNext().size(), 31u);
  EXPECT_EQ(e.listedNext().front(), 2u);
  EXPECT_EQ(e.listedNext().back(), 32u);
  ASSERT_TRUE(mock.remove("1"));
  EXPECT_TRUE(settlesTo(39, "2"));
}

class StateChange : public NmBackendTest, public testing::WithParamInterface<Announce> {};

// Either signal alone keeps the snapshot current; with none at all, the safety read does.
TEST_P(StateChange, ReachesTheSnapshot) {
  ASSERT_TRUE(mock.addDialUp("4", "gsm", Activating));
  open(GetParam() == Announce::None ? Refreshing : SignalsOnly);
  ASSERT_TRUE(settlesConnected("4", false));
  ASSERT_TRUE(mock.setState("4", Activated, GetParam()));
  EXPECT_TRUE(settlesConnected("4", true));
}

INSTANTIATE_TEST_SUITE_P(Signals, StateChange,
                         testing::Values(Announce::PropertiesChanged, Announce::StateChanged,
                                         Announce::None),
                         testing::PrintToStringParamName());

// The three ways the backend comes to read everything: its start, the service's return, a new bus.
enum class Start { First, ServiceBack, NewBus };

std::ostream& operator<<(std::ostream& os, Start s) {
  static const char* const names[] = {"First", "ServiceBack", "NewBus"};
  return os << names[static_cast<int>(s)];
}

class StartTest : public NmBackendTest, public testing::WithParamInterface<Start> {
 protected:
  // Brings the backend to the read that `GetParam()` starts, `beforeRead` run just before it.
  // The backend runs on this thread, so it does nothing while the mock is set up: it reads once
  // the test waits.
  void startAndRead(const std::function<void()>& beforeRead) {
    if (GetParam() != Start::First) {
      open(SignalsOnly);
      ASSERT_TRUE(settlesTo(0));
    }
    if (GetParam() == Start::ServiceBack) {
      mock.stopService();
      ASSERT_TRUE(waitUntil([&] { return backend->enumerate().rc == RemoteError::Unavailable; }));
      ASSERT_TRUE(mock.startService());
    } else if (GetParam() == Start::NewBus) {
      ASSERT_TRUE(mock.restartBus());
    }
    beforeRead();
    if (GetParam() == Start::First) open(SignalsOnly);
  }
};

// A line comes up just after the service answers the backend's read of the list, the answer
// still without it: only the signals that follow tell of it, and with no safety read in the test
// they are heard only if they were subscribed to before that read.
TEST_P(StartTest, ALineUpJustAfterTheReadIsHeardOf) {
  startAndRead([&] {
    const QString profile = mock.addProfile("dsl", "pppoe", 0);
    ASSERT_FALSE(profile.isEmpty());
    ASSERT_TRUE(mock.addActiveAfterListRead("7", profile, Activating));
  });
  EXPECT_TRUE(settlesTo(1, "7"));
  EXPECT_TRUE(settlesConnected("7", false));
  ASSERT_TRUE(mock.setState("7", Activated));
  EXPECT_TRUE(settlesConnected("7", true));
}

// The same line, but the signals that tell of it reach the backend before the answer that still
// lacks it, as QtDBus hands them over now and then on a busy machine: the older answer must not
// take the line away again.
TEST_P(StartTest, ALineUpHeardOfBeforeTheOlderAnswerStays) {
  startAndRead([&] {
    const QString profile = mock.addProfile("dsl", "pppoe", 0);
    ASSERT_FALSE(profile.isEmpty());
    ASSERT_TRUE(mock.addActiveBeforeListAnswer("7", profile, Activating));
  });
  EXPECT_TRUE(settlesTo(1, "7"));
  EXPECT_TRUE(settlesConnected("7", false));
}

// What the first test above catches only now and then when the order is wrong, pinned: the bus daemon
// handles one client's messages in the order sent, so a match it holds when it passes the read on
// to the service catches every change made after the answer. A match removed before the read
// (as by subscribing anew after it) does not count.
TEST_P(StartTest, EverySignalIsSubscribedToBeforeTheListIsRead) {
  ASSERT_TRUE(mock.watchBus());
  startAndRead([] {});
  ASSERT_TRUE(settlesTo(0));
  // The last read is the one the start made; on a new bus, the only one the new daemon saw.
  std::vector<NmMock::BusCall> calls;
  auto read = calls.rend();
  ASSERT_TRUE(waitUntil([&] {
    calls = mock.busCalls();
    read = std::find_if(calls.rbegin(), calls.rend(), [](const NmMock::BusCall& c) {
      return c.member == "Get" && c.args.value(1) == "ActiveConnections";
    });
    return read != calls.rend();
  })) << "the list was never read";
  QStringList rulesBefore;
  const auto readAt = std::prev(read.base());
  for (auto c = calls.begin(); c != readAt; ++c) {
    if (c->sender != read->sender) continue;
    if (c->member == "AddMatch") rulesBefore << c->args.value(0);
    if (c->member == "RemoveMatch") rulesBefore.removeOne(c->args.value(0));
  }
  // What each match must hold: the manager's list, a connection's properties, its state, and
  // the service's owner, whose change says when to read everything again.
  const QStringList wanted[] = {
      {"member='PropertiesChanged'", "path='/org/freedesktop/NetworkManager'",
       "arg0='org.freedesktop.NetworkManager'"},
      {"member='PropertiesChanged'", "arg0='org.freedesktop.NetworkManager.Connection.Active'"},
      {"interface='org.freedesktop.NetworkManager.Connection.Active'", "member='StateChanged'"},
      {"member='NameOwnerChanged'", "arg0='org.freedesktop.NetworkManager'"},
  };
  for (const QStringList& parts : wanted) {
    EXPECT_TRUE(std::any_of(rulesBefore.begin(), rulesBefore.end(),
                            [&](const QString& rule) {
                              return std::all_of(
                                  parts.begin(), parts.end(),
                                  [&](const QString& part) { return rule.contains(part); });
                            }))
        << parts.join(' ').toStdString() << "\nnot among the matches before the read:\n"
        << rulesBefore.join('\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartTest,
                         testing::Values(Start::First, Start::ServiceBack, Start::NewBus),
                         testing::PrintToStringParamName());

// Tests take these reads for the sign that a watcher is up or has seen a line; the service's own
// read of its list, whenever a line is added or removed, is no such sign.
TEST_F(NmBackendTest, OnlyAClientsReadsCountAsReads) {
  ASSERT_TRUE(mock.addDialUp("4", "gsm", Activated));
  ASSERT_TRUE(mock.remove("4"));
  ASSERT_TRUE(mock.addDialUp("5", "gsm", Activated));
  EXPECT_FALSE(mock.listRead());
  EXPECT_FALSE(mock.activeRead("5"));
  open(SignalsOnly);
  EXPECT_TRUE(waitUntil([&] { return mock.listRead() && mock.activeRead("5"); }));
}

TEST_F(NmBackendTest, HangUpDeactivatesTheFirstDialUpConnectionOnly) {
  ASSERT_TRUE(mock.addDialUp("3", Ethernet, Activated));
  ASSERT_TRUE(mock.addDialUp("8", "gsm", Activating));
  ASSERT_TRUE(mock.addDialUp("12", "cdma", Activated));
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(2, "8"));
  FakeClock clock;
  clock.now = 5000;
  Tick lastHangUp = 0;
  LineControl line(*backend, clock, lastHangUp);

  line.hangUp();
  EXPECT_EQ(mock.deactivateCalls(), QStringList{NmMock::activePath("8")});
  EXPECT_EQ(lastHangUp, 5000u);

  ASSERT_TRUE(settlesTo(1, "12"));
  clock.now = 7000;
  line.hangUp();
  ASSERT_TRUE(settlesTo(0));
  clock.now = 9000;
  line.hangUp();  // only the ethernet connection is left: nothing to hang up
  EXPECT_EQ(mock.deactivateCalls(),
            (QStringList{NmMock::activePath("8"), NmMock::activePath("12")}));
  EXPECT_EQ(lastHangUp, 7000u);
}

// Bluetooth is dial-up in its DUN kind only, for timing and hang-up alike.
TEST_F(NmBackendTest, BluetoothCountsOnlyAsDialUpNetworking) {
  ASSERT_TRUE(mock.addDialUp("3", "bluetooth", Activated, "panu"));
  ASSERT_TRUE(mock.addDialUp("5", "bluetooth", Activating, "dun"));
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(1, "5"));
  EXPECT_TRUE(settlesConnected("5", false));
  ASSERT_TRUE(mock.setState("5", Activated));
  EXPECT_TRUE(settlesConnected("5", true));

  backend->hangUp(backend->enumerate().first);
  EXPECT_TRUE(settlesTo(0));
  EXPECT_EQ(mock.deactivateCalls(), QStringList{NmMock::activePath("5")});
}

// Each connection is named by its profile's id from its first read, a Bluetooth one's too; one
// that has gone is named by nothing.
TEST_F(NmBackendTest, AConnectionIsNamedByItsProfilesId) {
  ASSERT_TRUE(mock.addActive("8", mock.addProfile("プロバイダA", "gsm", 0), Activating));
  ASSERT_TRUE(mock.addActive("9", mock.addProfile("携帯", "bluetooth", 0, "dun"), Activated));
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(2, "8"));
  EXPECT_EQ(backend->nameOf(8).name, "プロバイダA");
  EXPECT_EQ(backend->nameOf(8).source, LineSource::networkManager);
  EXPECT_EQ(backend->nameOf(9).name, "携帯");

  ASSERT_TRUE(mock.remove("8"));
  ASSERT_TRUE(settlesTo(1, "9"));
  EXPECT_EQ(backend->nameOf(8).source, LineSource::unknown);
  EXPECT_EQ(backend->nameOf(8).name, "");
}

// an active connection of it; neither fails the service.
TEST_F(NmBackendTest, AnObjectRefusedToUsIsSkippedAlone) {
  const QString hidden = mock.addProfile("private", "bluetooth", 0, "dun");
  ASSERT_TRUE(mock.refuseSettings(hidden));
  ASSERT_TRUE(mock.addActive("4", hidden, Activated));
  ASSERT_TRUE(mock.addDialUp("6", "gsm", Activated));
  open(SignalsOnly);
  EXPECT_TRUE(settlesTo(1, "6"));
  EXPECT_TRUE(settlesConnected("6", true));
}

// Read two at a time, every kind of answer ends its turn: a plain one, a Bluetooth one's second
// read, a refusal. A lost turn would leave the count unknown for good.
TEST_F(NmBackendTest, ManyConnectionsAreReadAFewAtATimeAndAllOfThem) {
  ASSERT_TRUE(mock.addDialUp("2", Ethernet, Activated));
  ASSERT_TRUE(mock.addDialUp("3", "bluetooth", Activated, "panu"));
  const QString hidden = mock.addProfile("private", "bluetooth", 0, "dun");
  ASSERT_TRUE(mock.refuseSettings(hidden));
  ASSERT_TRUE(mock.addActive("7", hidden, Activated));
  ASSERT_TRUE(mock.addDialUp("4", "bluetooth", Activated, "dun"));
  ASSERT_TRUE(mock.addDialUp("5", Ethernet, Activated));
  ASSERT_TRUE(mock.addDialUp("6", "gsm", Activating));
  for (int i = 10; i < 20; ++i) ASSERT_TRUE(mock.addDialUp(QString::number(i), Ethernet, 2));
  NmOptions options = SignalsOnly;
  options.entryReadsAtOnce = 2;
  open(options);
  EXPECT_TRUE(settlesTo(2, "4"));
  ASSERT_TRUE(mock.addDialUp("30", "pppoe", Activated));
  EXPECT_TRUE(settlesTo(3, "4"));
}

// Every answer the backend gives its listener, in words.
class RecordingAnswerListener final : public AnswerListener {
 public:
  void hangUpRefused(ConnectionHandle handle, const std::string& reason) override {
    heard.push_back("refused " + std::to_string(handle) + ": " + reason);
  }
  void hangUpAccepted(ConnectionHandle handle) override {
    heard.push_back("accepted " + std::to_string(handle));
  }
  void connectRefused(const std::string& reason) override {
    heard.push_back("connect refused: " + reason);
  }
  void nothingToDial() override { heard.push_back("nothing to dial"); }
  std::vector<std::string> heard;
};

// Nothing is activated while the search for a profile has had no answers: attemptConnect
// returns before any round trip.
TEST_F(NmBackendTest, ConnectActivatesTheMostRecentlyUsedDialUpProfile) {
  mock.addProfile("lan", Ethernet, 900);
  mock.addProfile("pan", "bluetooth", 800, "panu");
  open(SignalsOnly);
  RecordingAnswerListener listener;
  backend->setAnswerListener(&listener);
  ASSERT_TRUE(settlesTo(0));
  const auto activates = [&] { return !mock.activateCalls().isEmpty(); };
  backend->attemptConnect();  // no dial-up profile at all
  ASSERT_TRUE(waitUntil([&] { return !listener.heard.empty(); }));
  EXPECT_EQ(listener.heard, std::vector<std::string>{"nothing to dial"});
  EXPECT_FALSE(activates());
  listener.heard.clear();

  ASSERT_TRUE(mock.refuseSettings(mock.addProfile("private", "gsm", 700)));
  mock.addProfile("gsm old", "gsm", 100);
  const QString dsl = mock.addProfile("dsl", "pppoe", 300);
  mock.addProfile("dun", "bluetooth", 200, "dun");
  backend->attemptConnect();
  EXPECT_EQ(mock.activateCalls(), QStringList{});
  ASSERT_TRUE(waitUntil(activates));
  EXPECT_EQ(mock.activateCalls(), QStringList{dsl});
  ASSERT_TRUE(settlesTo(1));
  const auto first = QString::number(backend->enumerate().first);
  EXPECT_TRUE(settlesConnected(first, true));

  backend->attemptConnect();  // already up: asking again would redial it
  EXPECT_FALSE(waitUntil([&] { return mock.activateCalls().size() > 1; }, 500));
  EXPECT_TRUE(listener.heard.empty());  // taken: nothing to tell
}

TEST_F(NmBackendTest, ARefusedConnectIsReportedInTheServicesWords) {
  const QString gsm = mock.addProfile("gsm", "gsm", 100);
  ASSERT_TRUE(mock.refuseActivate("org.freedesktop.NetworkManager.PermissionDenied",
                                  "Not authorized to control networking."));
  open(SignalsOnly);
  RecordingAnswerListener listener;
  backend->setAnswerListener(&listener);
  ASSERT_TRUE(settlesTo(0));

  backend->attemptConnect();
  ASSERT_TRUE(waitUntil([&] { return !listener.heard.empty(); }));
  EXPECT_EQ(listener.heard,
            std::vector<std::string>{"connect refused: Not authorized to control networking."});
  EXPECT_EQ(mock.activateCalls(), QStringList{gsm});
}

// The service's answer to each hang-up reaches the listener: taken, or refused in its words.
TEST_F(NmBackendTest, EachHangUpIsAnsweredTakenOrRefused) {
  ASSERT_TRUE(mock.addDialUp("8", "gsm", Activated));
  ASSERT_TRUE(mock.addDialUp("9", "gsm", Activated));
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(2, "8"));
  RecordingAnswerListener listener;
  backend->setAnswerListener(&listener);

  backend->hangUp(8);
  EXPECT_TRUE(listener.heard.empty());  // the answer is not waited for
  ASSERT_TRUE(waitUntil([&] { return !listener.heard.empty(); }));
  EXPECT_EQ(listener.heard, std::vector<std::string>{"accepted 8"});
  ASSERT_TRUE(settlesTo(1, "9"));

  ASSERT_TRUE(mock.refuseDeactivate("org.freedesktop.NetworkManager.PermissionDenied",
                                    "Not authorized to deactivate connections"));
  backend->hangUp(9);
  ASSERT_TRUE(waitUntil([&] { return listener.heard.size() > 1; }));
  EXPECT_EQ(listener.heard,
            (std::vector<std::string>{"accepted 8",
                                      "refused 9: Not authorized to deactivate connections"}));
  EXPECT_TRUE(settlesTo(1, "9"));
}

// Read once per connection, on the first question; its traffic goes through the device's IP
// interface.
TEST_F(NmBackendTest, TheInterfaceIsTheDevicesIpInterface) {
  ASSERT_FALSE(mock.addDialUpOnDevice("4", "gsm", Activated, "ttyUSB2", "ppp0").isEmpty());
  ASSERT_FALSE(mock.addDialUpOnDevice("5", "pppoe", Activated, "eth1", "").isEmpty());
  ASSERT_TRUE(mock.addDialUp("6", "gsm", Activated));  // on no device
  open(SignalsOnly);
  ASSERT_TRUE(settlesTo(3, "4"));
  EXPECT_EQ(backend->interfaceOf(4), std::nullopt);  // asked for: not waited for
  ASSERT_TRUE(waitUntil([&] { return backend->interfaceOf(4).has_value(); }));
  EXPECT_EQ(backend->interfaceOf(4), "ppp0");
  ASSERT_TRUE(waitUntil([&] { return backend->interfaceOf(5).has_value(); }));
  EXPECT_EQ(backend->interfaceOf(5), "eth1");
  ASSERT_TRUE(waitUntil([&] { return backend->interfaceOf(6).has_value(); }));
  EXPECT_EQ(backend->interfaceOf(6), "");
  EXPECT_EQ(backend->interfaceOf(99), "");  // no such connection
}

// D-Bus's errors as the backend's rules sort them.
TEST(NmErrors, EachErrorIsSortedByWhatItSays) {
  using enum nm::Failure;
  const struct {
    const char* name;
    nm::Failure failure;
  } cases[] = {
      {"org.freedesktop.DBus.Error.NoReply", NoAnswer},
      {"org.freedesktop.DBus.Error.Timeout", NoAnswer},
      {"org.freedesktop.DBus.Error.ServiceUnknown", NoOwner},
      {"org.freedesktop.DBus.Error.Disconnected", NoBus},
      {"org.freedesktop.DBus.Error.AccessDenied", Refused},
      {"org.freedesktop.NetworkManager.Settings.PermissionDenied", Refused},
      {"org.freedesktop.DBus.Error.UnknownObject", Gone},
      {"org.freedesktop.DBus.Error.Failed", Refused},
  };
  for (const auto& c : cases) {
    const auto reply = QDBusMessage::createError(QString::fromLatin1(c.name), QStringLiteral("x"));
    EXPECT_EQ(nm::failureOf(reply), c.failure) << c.name;
  }
  const auto call = QDBusMessage::createMethodCall(QStringLiteral("a.b"), QStringLiteral("/"),
                                                   QStringLiteral("a.b"), QStringLiteral("c"));
  EXPECT_EQ(nm::failureOf(call.createReply(QVariant(1))), WrongType);
}

// The calls the monitor's thread makes return within their short timeout.
template <class Call>
qint64 msTaken(Call call) {
  QElapsedTimer timer;
  timer.start();
  call();
  return timer.elapsed();
}

TEST_F(NmBackendTest, FrozenServiceIsAnErrorAndIsReadAgainWhenItThaws) {
  ASSERT_TRUE(mock.addDialUp("5", "gsm", Activated));
  open(Refreshing);
  ASSERT_TRUE(settlesTo(1, "5"));

  ASSERT_TRUE(mock.freeze());
  EXPECT_TRUE(waitUntil([&] { return backend->enumerate().rc == RemoteError::Unavailable; }));
  EXPECT_EQ(backend->status(5).rc, RemoteError::Unavailable);
  EXPECT_LT(msTaken([&] { backend->hangUp(5); }), 3000);
  // A frozen service may have a profile to dial: neither dialled nor left to another source.
  RecordingAnswerListener listener;
  backend->setAnswerListener(&listener);
  backend->attemptConnect();
  ASSERT_TRUE(waitUntil([&] {
    return std::find_if(listener.heard.begin(), listener.heard.end(), [](const std::string& h) {
             return h.starts_with("connect refused: ");
           }) != listener.heard.end();
  }));
  EXPECT_EQ(std::count(listener.heard.begin(), listener.heard.end(), "nothing to dial"), 0);
  backend->setAnswerListener(nullptr);

  ASSERT_TRUE(mock.thaw());
  // The hang-up asked for while frozen is carried out once the service runs again.
  EXPECT_TRUE(settlesTo(0));
  EXPECT_EQ(mock.deactivateCalls(), QStringList{NmMock::activePath("5")});
}

TEST_F(NmBackendTest, ServiceGoneIsAnErrorAndARestartedOneIsPickedUp) {
  ASSERT_TRUE(mock.addDialUp("5", "gsm", Activated));
  open(SignalsOnly);  // so the restart must be noticed through the owner change
  ASSERT_TRUE(settlesTo(1, "5"));

  mock.stopService();
  EXPECT_TRUE(waitUntil([&] { return backend->enumerate().rc == RemoteError::Unavailable; }));
  backend->hangUp(5);
  RecordingAnswerListener listener;
  backend->setAnswerListener(&listener);
  backend->attemptConnect();  // no NetworkManager: another source may dial
  ASSERT_TRUE(waitUntil([&] { return !listener.heard.empty(); }));
  EXPECT_EQ(listener.heard, std::vector<std::string>{"nothing to dial"});
  backend->setAnswerListener(nullptr);

  ASSERT_TRUE(mock.startService());
  EXPECT_TRUE(settlesTo(0));
  ASSERT_TRUE(mock.addDialUp("6", "pppoe", Activating));
  EXPECT_TRUE(settlesTo(1, "6"));
}

TEST_F(NmBackendTest, ANewBusIsJoinedAndReadAgain) {
  ASSERT_TRUE(mock.addDialUp("5", "gsm", Activated));
  open(SignalsOnly);  // so only the lost connection itself can tell
  ASSERT_TRUE(settlesTo(1, "5"));

  ASSERT_TRUE(mock.restartBus());
  EXPECT_TRUE(settlesTo(0));
  ASSERT_TRUE(mock.addDialUp("7", "pppoe", Activating));
  EXPECT_TRUE(settlesTo(1, "7"));
}

TEST_F(NmBackendTest, BusGoneIsAnError) {
  ASSERT_TRUE(mock.addDialUp("5", "gsm", Activated));
  open(Refreshing);
  ASSERT_TRUE(settlesTo(1, "5"));

  mock.killBus();
  EXPECT_TRUE(waitUntil([&] { return backend->enumerate().rc == RemoteError::Unavailable; }));
  EXPECT_EQ(backend->status(5).rc, RemoteError::Unavailable);
  EXPECT_LT(msTaken([&] { backend->hangUp(5); }), 3000);
  EXPECT_LT(msTaken([&] { backend->attemptConnect(); }), 3000);
}

}  // namespace
}  // namespace varnel::test

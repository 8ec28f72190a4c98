/*
 * Exercises the snapshot of active connections through its public calls alone, with no bus or
 * event loop. A list names the connections, then a state and a kind are filled in for each, and
 * the tests look at what enumeration and status answer afterwards. A helper loads the same three
 * connections for most tests, so expected values lean on handles 3, 7 and 9. The last test does
 * the same from two threads at once.
 */
#include "watch/nm_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace varnel {
namespace {

// Joined with the handle's number it gives a connection's path; a test that needs a known handle
// under another path alters the end, as in 70 or 7x.
const std::string P = "/org/freedesktop/NetworkManager/ActiveConnection/";

std::vector<NmSnapshot::Listed> listOf(std::vector<ConnectionHandle> handles) {
  std::vector<NmSnapshot::Listed> out;
  for (const auto h : handles) out.push_back({h, P + std::to_string(h)});
  return out;
}

// Reads of all three connections: 3 is an ethernet link, 7 and 9 dial-up.
void loadAll(NmSnapshot& s) {
  std::vector<std::string> toRead;
  // The list comes first, as state and kind are taken for a handle under its listed path. It is
  // out of order on purpose: 7 comes out as the first dial-up link although 9 is listed before it.
  s.setList(listOf({9, 3, 7}), false, toRead);
  s.setState(3, P + "3", 2);
  s.setDialUp(3, P + "3", false);
  // State 1 leaves 7 listed but not connected, so a later state 2 is a visible change.
  s.setState(7, P + "7", 1);
  s.setDialUp(7, P + "7", true);
  s.setState(9, P + "9", 2);
  s.setDialUp(9, P + "9", true);
}

// One change made to a freshly loaded snapshot, with the return value and the answers expected
// after it.
struct Case {
  const char* name;
  std::function<bool(NmSnapshot&)> change;
  bool changed;  // what a poll sees changed
  Enumeration e;
  ConnectionStatus first;  // status of e.first, or of 7 when there is none
};

TEST(NmSnapshot, EachChangeAndWhatThePollSees) {
  using namespace RemoteError;
  // Filled by the list cases through their captured reference; its contents are not checked here.
  std::vector<std::string> toRead;
  const Case cases[] = {
      {"state of the first",
       [](NmSnapshot& s) { return s.setState(7, P + "7", 2); },
       true,
       {0, 2, 7, 1, {9}},
       {0, true}},
      {"state of another",
       [](NmSnapshot& s) { return s.setState(9, P + "9", 3); },
       false,
       {0, 2, 7, 1, {9}},
       {0, false}},
      {"state of the ethernet link",
       [](NmSnapshot& s) { return s.setState(3, P + "3", 4); },
       false,
       {0, 2, 7, 1, {9}},
       {0, false}},
      {"a path that is no longer listed",
       [](NmSnapshot& s) { return s.setState(7, P + "70", 2); },
       false,
       {0, 2, 7, 1, {9}},
       {0, false}},
      {"state unreadable",
       [](NmSnapshot& s) { return s.setState(7, P + "7", std::nullopt); },
       true,
       {0, 2, 7, 1, {9}},
       {NoSuchConnection, false}},
      {"the first gone",
       [](NmSnapshot& s) { return s.drop(7, P + "7"); },
       true,
       {0, 1, 9},
       {NoSuchConnection, false}},
      {"a new one still unread",
       [&](NmSnapshot& s) {
         // 12 has no kind yet, so the enumeration is incomplete, while the status of 7 can still
         // be read.
         return s.setList(listOf({3, 7, 9, 12}), false, toRead);
       },
       true,
       {Incomplete, 0, 0},
       {0, false}},
      {"a list without the first",
       [&](NmSnapshot& s) {
         return s.setList(listOf({3, 9}), false, toRead);
       },
       true,
       {0, 1, 9},
       {NoSuchConnection, false}},
      {"the same list again",
       [&](NmSnapshot& s) {
         // Same entries as loaded but in another order, which is not a change.
         return s.setList(listOf({9, 7, 3}), false, toRead);
       },
       false,
       {0, 2, 7, 1, {9}},
       {0, false}},
      {"a failed read",
       [](NmSnapshot& s) { return s.markFailed(); },
       true,
       {Unavailable, 0, 0},
       {Unavailable, false}},
      {"a new service",
       [](NmSnapshot& s) { return s.reset(); },
       true,
       {Unavailable, 0, 0},
       {Unavailable, false}},
      {"the first is not dial-up after all",
       [](NmSnapshot& s) { return s.setDialUp(7, P + "7", false); },
       true,
       {0, 1, 9},
       {0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NmSnapshot s;
    loadAll(s);
    EXPECT_EQ(c.change(s), c.changed);
    const Enumeration e = s.enumerate();
    EXPECT_EQ(e.rc, c.e.rc);
    EXPECT_EQ(e.count, c.e.count);
    EXPECT_EQ(e.first, c.e.first);
    EXPECT_EQ(std::vector(e.listedNext().begin(), e.listedNext().end()),
              std::vector(c.e.listedNext().begin(), c.e.listedNext().end()));
    // Always asks about 7, also where the enumeration now starts at 9, to show what becomes of a
    // connection being followed.
    const ConnectionStatus st = s.status(7);
    EXPECT_EQ(st.rc, c.first.rc);
    EXPECT_EQ(st.connected, c.first.connected);
  }
}

TEST(NmSnapshot, NothingIsKnownBeforeTheListAndOnlyNewEntriesAreRead) {
  NmSnapshot s;
  EXPECT_EQ(s.enumerate().rc, RemoteError::Unavailable);
  loadAll(s);
  std::vector<std::string> toRead;
  s.setList(listOf({3, 7, 9, 12}), false, toRead);
  EXPECT_EQ(toRead, std::vector<std::string>{P + "12"});
  toRead.clear();
  // With true, entries already known are handed out for reading again; with false above, only 12
  // was.
  s.setList(listOf({3, 7}), true, toRead);
  EXPECT_EQ(toRead, (std::vector<std::string>{P + "3", P + "7"}));
  EXPECT_EQ(s.status(7).rc, 0u);  // what was read is kept until read again
  // Path numbers start again at 1 after the service restarts: a known handle under a new path
  // is a new connection.
  toRead.clear();
  s.setList({{7, P + "7x"}}, false, toRead);
  EXPECT_EQ(toRead, std::vector<std::string>{P + "7x"});
  EXPECT_EQ(s.enumerate().rc, RemoteError::Incomplete);
}

// Past 32 every dial-up link is still counted, and the oldest are named in age order, whatever
// the order of the service's list and whatever else sits between them.
TEST(NmSnapshot, ManyDialUpConnectionsAreCountedAndTheOldestListed) {
  NmSnapshot s;
  std::vector<ConnectionHandle> handles;
  for (ConnectionHandle h = 40; h >= 1; --h) handles.push_back(h);
  std::vector<std::string> toRead;
  s.setList(listOf(handles), false, toRead);
  // Only the kind is given, never a state, and that is enough for a complete enumeration.
  for (const auto h : handles) s.setDialUp(h, P + std::to_string(h), h != 3);  // 3: ethernet
  const Enumeration e = s.enumerate();
  EXPECT_EQ(e.rc, 0u);
  EXPECT_EQ(e.count, 39u);
  EXPECT_EQ(e.first, 1u);
  // 1 is the first, so 31 more fill the 32 named: 2, then 4 to 33.
  std::vector<ConnectionHandle> expected{2};
  for (ConnectionHandle h = 4; h <= 33; ++h) expected.push_back(h);
  EXPECT_EQ(std::vector(e.listedNext().begin(), e.listedNext().end()), expected);

  s.drop(1, P + "1");
  EXPECT_EQ(s.enumerate().first, 2u);
  // With 1 gone, 2 moves up to first and 34 enters at the end, keeping 32 named.
  EXPECT_EQ(s.enumerate().listedNext().back(), 34u);
}

TEST(NmSnapshot, EveryNewServiceStartsANewGeneration) {
  NmSnapshot s;
  const auto before = s.generation();
  loadAll(s);
  EXPECT_EQ(s.generation(), before);  // reads within one generation do not void each other
  s.reset();
  EXPECT_NE(s.generation(), before);
  EXPECT_FALSE(s.pathOf(7).has_value());
  EXPECT_FALSE(s.dialUpActive());
}

// A watcher thread reads while the owner's thread writes; ThreadSanitizer checks the locking.
TEST(NmSnapshot, ReadsFromAnotherThreadWhileItChanges) {
  NmSnapshot s;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const Enumeration e = s.enumerate();
      // The connection may be reset away between the two calls, so the answer is not checked.
      if (e.rc == 0 && e.count != 0) s.status(e.first);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    loadAll(s);
    s.setState(7, P + "7", 2);
    s.reset();
  }
  // Must precede the join, or the reader would loop forever.
  done.store(true);
  reader.join();
  // The loop ended with a reset, so the snapshot is loaded again before 7 and 9 are counted.
  loadAll(s);
  EXPECT_EQ(s.dialUp().size(), 2u);
}

}  // namespace
}  // namespace varnel

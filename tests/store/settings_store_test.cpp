/*
 * Pins down how SettingsStore maps the stored values to profile keys: which key each field uses,
 * the order of the accesses and how they are grouped into writes. Each test gets a fresh
 * FakeProfile with a store on top of it, runs one store operation, then compares the profile's log
 * of accesses, its contents and the size of each write. StoredFields carries all ten values at
 * once, so a full load or save can be checked with one comparison.
 */
#include "store/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "store/fake_profile.h"
#include "store/password.h"
#include "store/stored_fields.h"

namespace varnel {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

class SettingsStoreTest : public testing::Test {
 protected:
  // Declared before the store, because the store is built on it: members are constructed in this
  // order and destroyed in reverse.
  FakeProfile profile;
  SettingsStore store{profile};
};

TEST_F(SettingsStoreTest, LoadAllReadsTheTenValuesInOrderAndMissingOnesKeepTheFields) {
  StoredFields f = StoredFields::distinct();
  const StoredFields before = f;
  f.load(store);
  EXPECT_THAT(profile.log, ElementsAre("readInt Settings/FmtTime", "readInt Settings/ObsTime",
                                       "readInt Settings/ResetDay", "readInt Settings/HangUpTime",
                                       "readInt Settings/AdvTimeP", "readInt Settings/AdvTimeI",
                                       "readText Settings/Password", "readInt Data/ResetDayNext",
                                       "readInt Data/TotalTimeP", "readInt Data/TotalTimeI"));
  // The profile is empty and distinct() has no zero in it, so a load that cleared a field for a
  // missing key would show here.
  EXPECT_EQ(f, before);
}

TEST_F(SettingsStoreTest, ResetDayAboveTheLastDayOfAMonthReadsAsTheDefault) {
  // 31 is the highest day accepted. 32 and 4294967295, the largest 32-bit value, leave the field
  // at the 15 it held before the load.
  const struct {
    std::uint32_t stored;
    std::uint32_t loaded;
  } cases[] = {{0, 0}, {31, 31}, {32, 15}, {4294967295u, 15}};
  for (const auto& c : cases) {
    profile.ints["Settings/ResetDay"] = c.stored;
    // Built anew for each case. A record kept from the round before would still hold 31 when 32 is
    // refused, and the expected 15 could not appear.
    StoredFields f = StoredFields::distinct();  // ResetDay 15
    f.load(store);
    EXPECT_EQ(f.period.ResetDay, c.loaded) << "stored " << c.stored;
  }
}

TEST_F(SettingsStoreTest, SaveAllWritesInLoadOrderAndLoadAllGivesBackEveryValueUnchanged) {
  StoredFields saved = StoredFields::distinct();
  saved.FmtTime = 7;  // out of the dialogs' range: stored and loaded as it is
  // The largest 32-bit value; passing it through a signed type would turn it into -1 in the log.
  saved.meter.HangUpTime = 4294967295u;
  saved.save(store);
  EXPECT_THAT(
      profile.log,
      ElementsAre("writeInt Settings/FmtTime=7", "writeInt Settings/ObsTime=1",
                  "writeInt Settings/ResetDay=15", "writeInt Settings/HangUpTime=4294967295",
                  "writeInt Settings/AdvTimeP=10", "writeInt Settings/AdvTimeI=30",
                  "writeText Settings/Password=" + saved.Password,
                  "writeInt Data/ResetDayNext=20240615", "writeInt Data/TotalTimeP=1234",
                  "writeInt Data/TotalTimeI=567"));
  EXPECT_THAT(profile.writes, ElementsAre(10)) << "one write for the whole save";

  // Starts from the defaults and not from distinct(), so equality with the saved record has to
  // come from the profile.
  StoredFields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded, saved);
}

TEST_F(SettingsStoreTest, EmptyPasswordIsWrittenAsAnEmptyText) {
  StoredFields f = StoredFields::distinct();
  // An old hash is already stored, so the save has to replace it; skipping the empty text would
  // leave the old password in force.
  profile.texts["Settings/Password"] = f.Password;
  f.Password.clear();
  f.save(store);
  // Index 6 is the seventh access: the password comes after the six numbers of Settings.
  EXPECT_EQ(profile.log.at(6), "writeText Settings/Password=");
  EXPECT_EQ(profile.texts.at("Settings/Password"), "");
}

TEST_F(SettingsStoreTest, PlainPasswordIsHashedInMemoryAndInTheProfileAtTheNextFullSave) {
  StoredFields f = StoredFields::distinct();
  profile.texts["Settings/Password"] = "pass1234";
  f.load(store);
  ASSERT_EQ(f.Password, "pass1234");
  EXPECT_TRUE(checkPassword("pass1234", f.Password));

  // Saving changes the record as well as the profile: the plain text in f.Password gives way to
  // its hash, which the same password still matches.
  f.save(store);
  EXPECT_THAT(f.Password, StartsWith("$argon2id$"));
  EXPECT_EQ(profile.texts.at("Settings/Password"), f.Password);
  EXPECT_TRUE(checkPassword("pass1234", f.Password));
  EXPECT_FALSE(checkPassword("pass1235", f.Password));

  // Already hashed: written again as it is, not hashed anew.
  const std::string hashed = f.Password;
  f.save(store);
  EXPECT_EQ(f.Password, hashed);
  EXPECT_EQ(profile.texts.at("Settings/Password"), hashed);
}

TEST_F(SettingsStoreTest, SaveTotalWritesOnlyTheKindsCurrentTotal) {
  UsageMeter meter;
  meter.TotalTimeP = 360;
  meter.TotalTimeI = 120;
  // Both sessions ending at one poll: the net notification comes first.
  store.saveTotal(LineKind::net, meter);
  store.saveTotal(LineKind::phone, meter);
  EXPECT_THAT(profile.log,
              ElementsAre("writeInt Data/TotalTimeI=120", "writeInt Data/TotalTimeP=360"));
  // Two writes of one value each, one for every call; a kind's total does not wait for the
  // other's.
  EXPECT_THAT(profile.writes, ElementsAre(1, 1));
}

TEST_F(SettingsStoreTest, SaveResetWritesTheNextDateThenBothTotalsAsZero) {
  // Totals other than zero, so that the zeros checked below can only come from the reset.
  profile.ints["Data/TotalTimeP"] = 900;
  profile.ints["Data/TotalTimeI"] = 300;
  store.saveReset(20240701);
  EXPECT_THAT(profile.log, ElementsAre("writeInt Data/ResetDayNext=20240701",
                                       "writeInt Data/TotalTimeP=0", "writeInt Data/TotalTimeI=0"));
  EXPECT_THAT(profile.writes, ElementsAre(3));
  EXPECT_EQ(profile.ints.at("Data/TotalTimeP"), 0u);
}

TEST_F(SettingsStoreTest, MissingWindowPositionIsTheOrigin) {
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 0);
  EXPECT_EQ(pos.top, 0);
  EXPECT_THAT(profile.log, ElementsAre("readText Settings/WinPos"));
}

TEST_F(SettingsStoreTest, WindowPositionIsWrittenAsSignedDecimalsAndReadBack) {
  store.saveWindowPos(-20, 15);
  EXPECT_THAT(profile.log, ElementsAre("writeText Settings/WinPos=-20,15"));
  EXPECT_THAT(profile.writes, ElementsAre(1));
  // The two ends of the int range, which need all ten digits and the sign to survive the trip
  // through text.
  store.saveWindowPos(INT_MIN, INT_MAX);
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, INT_MIN);
  EXPECT_EQ(pos.top, INT_MAX);
}

}  // namespace
}  // namespace varnel

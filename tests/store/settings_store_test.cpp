#include "store/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "store/fake_profile.h"

namespace varnel {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The ten stored fields as the monitor holds them.
struct Fields {
  std::uint32_t FmtTime = TimeFormat::seconds;
  UsageMeter meter;
  BillingPeriod period;
  std::string Password;
};

// Distinct values everywhere, so a swapped key or field shows.
Fields distinctFields() {
  Fields f;
  f.FmtTime = 2;
  f.meter.ObsTime = 1;
  f.period.ResetDay = 15;
  f.meter.HangUpTime = 36000;
  f.meter.AdvTimeP = 10;
  f.meter.AdvTimeI = 30;
  f.Password = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";
  f.period.ResetDayNext = 20240615;
  f.meter.TotalTimeP = 1234;
  f.meter.TotalTimeI = 567;
  return f;
}

class SettingsStoreTest : public testing::Test {
 protected:
  FakeProfile profile;
  SettingsStore store{profile};

  void load(Fields& f) { store.loadAll(f.FmtTime, f.meter, f.period, f.Password); }
  void save(Fields& f) { store.saveAll(f.FmtTime, f.meter, f.period, f.Password); }
};

TEST_F(SettingsStoreTest, LoadAllReadsTheTenValuesInOrderAndMissingOnesKeepTheFields) {
  Fields f = distinctFields();
  const Fields before = f;
  load(f);
  EXPECT_THAT(profile.log, ElementsAre("readInt Settings/FmtTime", "readInt Settings/ObsTime",
                                       "readInt Settings/ResetDay", "readInt Settings/HangUpTime",
                                       "readInt Settings/AdvTimeP", "readInt Settings/AdvTimeI",
                                       "readText Settings/Password", "readInt Data/ResetDayNext",
                                       "readInt Data/TotalTimeP", "readInt Data/TotalTimeI"));
  EXPECT_EQ(f.FmtTime, before.FmtTime);
  EXPECT_EQ(f.meter.ObsTime, before.meter.ObsTime);
  EXPECT_EQ(f.period.ResetDay, before.period.ResetDay);
  EXPECT_EQ(f.meter.HangUpTime, before.meter.HangUpTime);
  EXPECT_EQ(f.meter.AdvTimeP, before.meter.AdvTimeP);
  EXPECT_EQ(f.meter.AdvTimeI, before.meter.AdvTimeI);
  EXPECT_EQ(f.Password, before.Password);
  EXPECT_EQ(f.period.ResetDayNext, before.period.ResetDayNext);
  EXPECT_EQ(f.meter.TotalTimeP, before.meter.TotalTimeP);
  EXPECT_EQ(f.meter.TotalTimeI, before.meter.TotalTimeI);
}

TEST_F(SettingsStoreTest, SaveAllWritesInLoadOrderAndLoadAllGivesBackEveryValueUnchanged) {
  Fields saved = distinctFields();
  saved.FmtTime = 7;  // out of the dialogs' range: stored and loaded as it is
  saved.meter.HangUpTime = 4294967295u;
  save(saved);
  EXPECT_THAT(
      profile.log,
      ElementsAre("writeInt Settings/FmtTime=7", "writeInt Settings/ObsTime=1",
                  "writeInt Settings/ResetDay=15", "writeInt Settings/HangUpTime=4294967295",
                  "writeInt Settings/AdvTimeP=10", "writeInt Settings/AdvTimeI=30",
                  "writeText Settings/Password=" + saved.Password,
                  "writeInt Data/ResetDayNext=20240615", "writeInt Data/TotalTimeP=1234",
                  "writeInt Data/TotalTimeI=567"));

  Fields loaded;
  load(loaded);
  EXPECT_EQ(loaded.FmtTime, 7u);
  EXPECT_EQ(loaded.meter.ObsTime, 1u);
  EXPECT_EQ(loaded.period.ResetDay, 15u);
  EXPECT_EQ(loaded.meter.HangUpTime, 4294967295u);
  EXPECT_EQ(loaded.meter.AdvTimeP, 10u);
  EXPECT_EQ(loaded.meter.AdvTimeI, 30u);
  EXPECT_EQ(loaded.Password, saved.Password);
  EXPECT_EQ(loaded.period.ResetDayNext, 20240615u);
  EXPECT_EQ(loaded.meter.TotalTimeP, 1234u);
  EXPECT_EQ(loaded.meter.TotalTimeI, 567u);
}

TEST_F(SettingsStoreTest, EmptyPasswordIsWrittenAsAnEmptyText) {
  Fields f = distinctFields();
  profile.texts["Settings/Password"] = f.Password;
  f.Password.clear();
  save(f);
  EXPECT_EQ(profile.log.at(6), "writeText Settings/Password=");
  EXPECT_EQ(profile.texts.at("Settings/Password"), "");
}

TEST_F(SettingsStoreTest, PlainPasswordIsHashedInMemoryAndInTheProfileAtTheNextFullSave) {
  Fields f = distinctFields();
  profile.texts["Settings/Password"] = "pass1234";
  load(f);
  ASSERT_EQ(f.Password, "pass1234");
  EXPECT_TRUE(checkPassword("pass1234", f.Password));

  save(f);
  EXPECT_THAT(f.Password, StartsWith("$argon2id$"));
  EXPECT_EQ(profile.texts.at("Settings/Password"), f.Password);
  EXPECT_TRUE(checkPassword("pass1234", f.Password));
  EXPECT_FALSE(checkPassword("pass1235", f.Password));

  // Already hashed: written again as it is, not hashed anew.
  const std::string hashed = f.Password;
  save(f);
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
}

TEST_F(SettingsStoreTest, SaveResetWritesTheNextDateThenBothTotalsAsZero) {
  profile.ints["Data/TotalTimeP"] = 900;
  profile.ints["Data/TotalTimeI"] = 300;
  store.saveReset(20240701);
  EXPECT_THAT(profile.log, ElementsAre("writeInt Data/ResetDayNext=20240701",
                                       "writeInt Data/TotalTimeP=0", "writeInt Data/TotalTimeI=0"));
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
  store.saveWindowPos(INT_MIN, INT_MAX);
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, INT_MIN);
  EXPECT_EQ(pos.top, INT_MAX);
}

}  // namespace
}  // namespace varnel

#include "store/qsettings_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "store/settings_store.h"

namespace varnel {
namespace {

using testing::HasSubstr;
using testing::Not;

// A profile in a fresh temporary folder that also stands in for $XDG_CONFIG_HOME, with the
// usual umask 022, so that nothing here reaches the real ~/.config.
class QSettingsProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    savedXdg_ = qgetenv("XDG_CONFIG_HOME");
    hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    savedUmask_ = ::umask(022);
    path_ = defaultProfilePath();
  }

  void TearDown() override {
    ::umask(savedUmask_);
    if (hadXdg_) {
      qputenv("XDG_CONFIG_HOME", savedXdg_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }

  QByteArray fileText() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void writeFile(const QByteArray& text) const {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).absolutePath()));
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
  }

  unsigned fileMode() const {
    struct stat st {};
    return ::stat(QFile::encodeName(path_).constData(), &st) == 0 ? st.st_mode & 07777u : 0u;
  }

  QTemporaryDir dir_;
  QString path_;
  QByteArray savedXdg_;
  bool hadXdg_ = false;
  mode_t savedUmask_ = 0;
};

struct Fields {
  std::uint32_t FmtTime = 0;
  UsageMeter meter;
  BillingPeriod period;
  std::string Password;

  void load(SettingsStore& store) { store.loadAll(FmtTime, meter, period, Password); }
  void save(SettingsStore& store) { store.saveAll(FmtTime, meter, period, Password); }
};

TEST_F(QSettingsProfileTest, DefaultPathIsUnderTheConfigHome) {
  EXPECT_EQ(path_, dir_.path() + "/Quillfen/Varnel.conf");

  const QByteArray savedHome = qgetenv("HOME");
  qunsetenv("XDG_CONFIG_HOME");
  qputenv("HOME", dir_.path().toLocal8Bit());
  const QString fromHome = defaultProfilePath();
  qputenv("HOME", savedHome);
  EXPECT_EQ(fromHome, dir_.path() + "/.config/Quillfen/Varnel.conf");
}

TEST_F(QSettingsProfileTest, FirstStartKeepsTheDefaultsAndTheFirstResetCreatesAnOwnerOnlyFile) {
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  Fields f;
  f.load(store);
  EXPECT_EQ(f.FmtTime, 0u);
  EXPECT_EQ(f.meter.HangUpTime, MaxSeconds);
  EXPECT_EQ(f.meter.AdvTimeP, 180u);
  EXPECT_EQ(f.period.ResetDay, 1u);
  EXPECT_EQ(f.period.ResetDayNext, 0u);
  EXPECT_EQ(f.Password, "");
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 0);
  EXPECT_EQ(pos.top, 0);
  EXPECT_FALSE(QFile::exists(path_));  // reads create nothing

  store.saveReset(20240701);
  EXPECT_EQ(fileMode(), 0600u);
  Fields again;
  again.meter.TotalTimeP = 5;
  again.meter.TotalTimeI = 5;
  again.load(store);
  EXPECT_EQ(again.period.ResetDayNext, 20240701u);
  EXPECT_EQ(again.meter.TotalTimeP, 0u);
  EXPECT_EQ(again.meter.TotalTimeI, 0u);
}

TEST_F(QSettingsProfileTest, FullSaveIsReadBackByANewProfile) {
  Fields saved;
  saved.FmtTime = 2;
  saved.meter.ObsTime = 1;
  saved.period.ResetDay = 28;
  saved.meter.HangUpTime = 4294967295u;
  saved.meter.AdvTimeP = 0;
  saved.meter.AdvTimeI = 3599999;
  saved.Password = makePasswordValue("pw");
  saved.period.ResetDayNext = 20241228;
  saved.meter.TotalTimeP = 3599999;
  saved.meter.TotalTimeI = 42;
  {
    QSettingsProfile profile(path_);
    SettingsStore store(profile);
    saved.save(store);
    store.saveWindowPos(-20, 15);
  }
  EXPECT_THAT(fileText().toStdString(), HasSubstr("HangUpTime=4294967295\n"));

  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  Fields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded.FmtTime, 2u);
  EXPECT_EQ(loaded.meter.ObsTime, 1u);
  EXPECT_EQ(loaded.period.ResetDay, 28u);
  EXPECT_EQ(loaded.meter.HangUpTime, 4294967295u);
  EXPECT_EQ(loaded.meter.AdvTimeP, 0u);
  EXPECT_EQ(loaded.meter.AdvTimeI, 3599999u);
  EXPECT_EQ(loaded.Password, saved.Password);
  EXPECT_TRUE(checkPassword("pw", loaded.Password));
  EXPECT_EQ(loaded.period.ResetDayNext, 20241228u);
  EXPECT_EQ(loaded.meter.TotalTimeP, 3599999u);
  EXPECT_EQ(loaded.meter.TotalTimeI, 42u);
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, -20);
  EXPECT_EQ(pos.top, 15);
}

TEST_F(QSettingsProfileTest, HandEditedFileLoadsWhatCanBeReadAndKeepsItOnTheNextWrite) {
  writeFile(
      "\x01\x02garbage\xff\n"
      "[Settings]\n"
      "FmtTime=abc\n"
      "ObsTime=-1\n"
      "ResetDay=4294967296\n"
      "HangUpTime=1,2\n"
      "AdvTimeP=@Variant(\\0\\0\\0\\x3\\0\\0\\0\\x5)\n"
      "AdvTimeI=  90  \n"
      "Password=legacy\n"
      "WinPos=120,80\n"
      "[Data]\n"
      "ResetDayNext=20240615\n"
      "TotalTimeP=77\n"
      "TotalTimeI=\n");
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  Fields f;
  f.FmtTime = 1;
  f.meter.ObsTime = 2;
  f.period.ResetDay = 10;
  f.meter.HangUpTime = 600;
  f.meter.TotalTimeI = 33;
  f.load(store);
  // Not unsigned decimals: the field keeps its value.
  EXPECT_EQ(f.FmtTime, 1u);
  EXPECT_EQ(f.meter.ObsTime, 2u);
  EXPECT_EQ(f.period.ResetDay, 10u);
  EXPECT_EQ(f.meter.HangUpTime, 600u);
  EXPECT_EQ(f.meter.AdvTimeP, 180u);
  EXPECT_EQ(f.meter.TotalTimeI, 33u);
  // Readable ones are taken.
  EXPECT_EQ(f.meter.AdvTimeI, 90u);
  EXPECT_EQ(f.Password, "legacy");
  EXPECT_EQ(f.period.ResetDayNext, 20240615u);
  EXPECT_EQ(f.meter.TotalTimeP, 77u);
  WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 80);

  f.meter.TotalTimeP = 100;
  store.saveTotal(LineKind::phone, f.meter);
  Fields after;
  after.load(store);
  EXPECT_EQ(after.meter.TotalTimeP, 100u);
  EXPECT_EQ(after.meter.AdvTimeI, 90u);
  EXPECT_EQ(after.Password, "legacy");
  EXPECT_EQ(after.period.ResetDayNext, 20240615u);
  pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 80);
}

TEST_F(QSettingsProfileTest, EmptyPasswordIsStoredAsAnEmptyValue) {
  writeFile("[Settings]\nPassword=legacy\n");
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  Fields f;
  f.save(store);
  EXPECT_THAT(fileText().toStdString(), HasSubstr("\nPassword=\n"));
  EXPECT_EQ(profile.readText("Settings", "Password", "default"), "");
}

TEST_F(QSettingsProfileTest, LegacyPlainPasswordOpensTheGateAndIsHashedAtTheNextFullSave) {
  writeFile("[Settings]\nPassword=abc123\n");
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  Fields f;
  f.load(store);
  EXPECT_TRUE(checkPassword("abc123", f.Password));
  EXPECT_FALSE(checkPassword("abc12", f.Password));

  f.save(store);
  EXPECT_TRUE(isPasswordHash(f.Password));
  EXPECT_THAT(fileText().toStdString(), Not(HasSubstr("abc123")));
  Fields reloaded;
  reloaded.load(store);
  EXPECT_EQ(reloaded.Password, f.Password);
  EXPECT_TRUE(checkPassword("abc123", reloaded.Password));
}

TEST_F(QSettingsProfileTest, WriteMakesAnExistingFileOwnerOnly) {
  writeFile("[Data]\nTotalTimeP=5\n");
  ASSERT_TRUE(QFile::setPermissions(
      path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  QSettingsProfile profile(path_);
  profile.writeInt("Data", "TotalTimeI", 7);
  EXPECT_EQ(fileMode(), 0600u);
  EXPECT_EQ(profile.readInt("Data", "TotalTimeP", 0), 5u);
  EXPECT_EQ(profile.readInt("Data", "TotalTimeI", 0), 7u);
}

TEST_F(QSettingsProfileTest, UnwritableLocationIsIgnoredAndReadsGiveTheDefaults) {
  // A plain file where the folder would go: not even root can create the folder.
  QFile blocker(dir_.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettingsProfile profile(dir_.path() + "/blocker/Quillfen/Varnel.conf");
  SettingsStore store(profile);
  Fields f;
  f.meter.TotalTimeP = 900;
  f.Password = "plain";
  f.save(store);
  store.saveWindowPos(3, 4);
  store.saveReset(20240701);
  EXPECT_TRUE(checkPassword("plain", f.Password));  // hashed in memory all the same
  EXPECT_TRUE(isPasswordHash(f.Password));

  Fields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded.meter.TotalTimeP, 0u);
  EXPECT_EQ(loaded.Password, "");
  EXPECT_EQ(store.loadWindowPos().left, 0);
}

}  // namespace
}  // namespace varnel

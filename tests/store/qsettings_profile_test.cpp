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
#include "store/stored_fields.h"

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
  StoredFields f;
  f.load(store);
  EXPECT_EQ(f, StoredFields{});
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 0);
  EXPECT_EQ(pos.top, 0);
  EXPECT_FALSE(QFile::exists(path_));  // reads create nothing

  store.saveReset(20240701);
  EXPECT_EQ(fileMode(), 0600u);
  StoredFields expected;
  expected.period.ResetDayNext = 20240701;
  StoredFields again;
  again.meter.TotalTimeP = 5;
  again.meter.TotalTimeI = 5;
  again.load(store);
  EXPECT_EQ(again, expected);
}

TEST_F(QSettingsProfileTest, FullSaveIsReadBackByANewProfile) {
  StoredFields saved = StoredFields::distinct();
  saved.meter.HangUpTime = 4294967295u;
  saved.Password = makePasswordValue("pw");
  {
    QSettingsProfile profile(path_);
    SettingsStore store(profile);
    saved.save(store);
    store.saveWindowPos(-20, 15);
  }
  EXPECT_THAT(fileText().toStdString(), HasSubstr("HangUpTime=4294967295\n"));

  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  StoredFields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded, saved);
  EXPECT_TRUE(checkPassword("pw", loaded.Password));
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
      "ResetDayNext=20240601\n"
      "TotalTimeP=77\n"
      "TotalTimeI=\n");
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  StoredFields f = StoredFields::distinct();
  // Values that are not unsigned decimals leave their fields alone; the readable ones count.
  StoredFields expected = f;
  expected.meter.AdvTimeI = 90;
  expected.Password = "legacy";
  expected.period.ResetDayNext = 20240601;
  expected.meter.TotalTimeP = 77;
  f.load(store);
  EXPECT_EQ(f, expected);
  WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 80);

  f.meter.TotalTimeP = 100;
  store.saveTotal(LineKind::phone, f.meter);
  expected.meter.TotalTimeP = 100;
  StoredFields after = f;
  after.load(store);
  EXPECT_EQ(after, expected);
  pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 80);
}

TEST_F(QSettingsProfileTest, EmptyPasswordIsStoredAsAnEmptyValue) {
  writeFile("[Settings]\nPassword=legacy\n");
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  StoredFields f;
  f.save(store);
  EXPECT_THAT(fileText().toStdString(), HasSubstr("\nPassword=\n"));
  EXPECT_EQ(profile.readText("Settings", "Password", "default"), "");
}

TEST_F(QSettingsProfileTest, LegacyPlainPasswordOpensTheGateAndIsHashedAtTheNextFullSave) {
  writeFile("[Settings]\nPassword=abc123\n");
  QSettingsProfile profile(path_);
  SettingsStore store(profile);
  StoredFields f;
  f.load(store);
  EXPECT_TRUE(checkPassword("abc123", f.Password));
  EXPECT_FALSE(checkPassword("abc12", f.Password));

  f.save(store);
  EXPECT_TRUE(isPasswordHash(f.Password));
  EXPECT_THAT(fileText().toStdString(), Not(HasSubstr("abc123")));
  StoredFields reloaded;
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
  StoredFields f;
  f.meter.TotalTimeP = 900;
  f.Password = "plain";
  f.save(store);
  store.saveWindowPos(3, 4);
  store.saveReset(20240701);
  EXPECT_TRUE(checkPassword("plain", f.Password));  // hashed in memory all the same
  EXPECT_TRUE(isPasswordHash(f.Password));

  StoredFields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded.meter.TotalTimeP, 0u);
  EXPECT_EQ(loaded.Password, "");
  EXPECT_EQ(store.loadWindowPos().left, 0);
}

}  // namespace
}  // namespace varnel

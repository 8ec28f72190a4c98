/*
 * Runs QSettingsProfile, by itself and below SettingsStore, on real files in a temporary folder
 * and checks what lands on disk and what comes back. The base fixture sets XDG_CONFIG_HOME and the
 * umask before it asks for the default path, and puts both back afterwards. Tests plant or save a
 * profile, act on it, then compare loaded fields, file text, modes, inodes, folder entries or the
 * lines in the fake error log. Two parameterised groups put other things where the profile or its
 * lock file belongs, with an alarm running to end a call that blocks.
 */
#include "store/qsettings_profile.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/fake_error_log.h"
#include "store/leftovers.h"
#include "store/password.h"
#include "store/settings_store.h"
#include "store/stored_fields.h"

namespace varnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::Truly;

// Ends the test process (and so fails the test) should anything here block for good.
class Deadline {
 public:
  // No handler for SIGALRM is installed here, so after 20 seconds its default action kills the
  // process. The destructor cancels the alarm, or it would strike a later test. A process has a
  // single alarm, so two of these must not overlap.
  Deadline() { ::alarm(20); }
  ~Deadline() { ::alarm(0); }
};

// Stores one value as a write of its own, a list of length 1 over a local that lives until the
// call returns.
void writeInt(Profile& profile, std::string_view section, std::string_view key,
              std::uint32_t value) {
  const ProfileValue v{section, key, value};
  profile.write({&v, 1});
}

// What an inotify watch on a folder sees: the names made in it and the names moved into it.
// The kernel queues each event before the call that causes it returns, so nothing needs
// waiting for.
class FolderWatch {
 public:
  // IN_NONBLOCK makes read() fail once the queue is empty, which is what ends the loop in take();
  // a blocking descriptor would hang there.
  explicit FolderWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // An inotify watch covers the folder itself and not its subfolders, so files made inside a
    // writer's own folder do not show up, only that folder's name.
    if (fd_ >= 0) {
      ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
  }
  // A copy would close the same descriptor a second time.
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool valid() const { return fd_ >= 0; }

  // Names come without the folder's path, in the order the kernel queued the events.
  struct Seen {
    std::vector<std::string> created;
    std::vector<std::string> movedIn;
  };

  // What happened since the last call.
  Seen take() {
    Seen seen;
    // The bytes are read in place as inotify_event, hence the alignment. The buffer must hold at
    // least one event with the longest file name, since read() fails when the next event does not
    // fit.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events about the watched folder itself carry no name and have len 0.
        if (event->len > 0) {
          ((event->mask & IN_CREATE) != 0 ? seen.created : seen.movedIn).emplace_back(event->name);
        }
        // Events vary in length: a fixed header, then len bytes of name padded with nulls. For
        // "Varnel.conf", 11 characters and a null are padded to 16, so with the 16-byte header the
        // next event starts 32 bytes on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return seen;
  }

 private:
  int fd_;
};

// A profile in a fresh temporary folder that also stands in for $XDG_CONFIG_HOME, with the
// usual umask 022, so that nothing here reaches the real ~/.config.
class QSettingsProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // qgetenv gives an empty array both for an unset variable and for an empty one, so hadXdg_
    // keeps the two apart. Both must be read before qputenv below overwrites the variable.
    savedXdg_ = qgetenv("XDG_CONFIG_HOME");
    hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    savedUmask_ = ::umask(022);
    // The path is worked out from the environment, so this has to follow the change of
    // XDG_CONFIG_HOME.
    path_ = defaultProfilePath();
  }

  void TearDown() override {
    ::umask(savedUmask_);
    // A variable that was not set is removed again, because putting back an empty value would
    // leave it set.
    if (hadXdg_) {
      qputenv("XDG_CONFIG_HOME", savedXdg_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }

  // A missing file and an empty one both give an empty array.
  QByteArray fileText() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Creates the folder when needed and replaces what the file held. A failed ASSERT returns from
  // this helper only, not from the test that called it.
  void writeFile(const QByteArray& text) const {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).absolutePath()));
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
  }

  // Follows links and gives 0 for a missing file. The mask drops the file type and keeps the
  // permission bits: 0100600 becomes 0600.
  unsigned fileMode() const {
    struct stat st {};
    return ::stat(QFile::encodeName(path_).constData(), &st) == 0 ? st.st_mode & 07777u : 0u;
  }

  // gtest builds a new fixture for each test, so none sees another's files or log lines;
  // QTemporaryDir deletes the folder when it is destroyed.
  QTemporaryDir dir_;
  FakeErrorLog log_;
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
  // HOME is put back before the check, so that the result of the check cannot affect it.
  // XDG_CONFIG_HOME is left to TearDown.
  qputenv("HOME", savedHome);
  EXPECT_EQ(fromHome, dir_.path() + "/.config/Quillfen/Varnel.conf");
}

TEST_F(QSettingsProfileTest, FirstStartKeepsTheDefaultsAndTheFirstResetCreatesAnOwnerOnlyFile) {
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields f;
  f.load(store);
  EXPECT_EQ(f, StoredFields{});
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 0);
  EXPECT_EQ(pos.top, 0);
  EXPECT_FALSE(QFile::exists(path_));  // reads create nothing

  store.saveReset(20240701);
  // A umask of 022 would let a plain create end up as 0644, so 0600 shows that the writer narrows
  // the mode itself.
  EXPECT_EQ(fileMode(), 0600u);
  StoredFields expected;
  expected.period.ResetDayNext = 20240701;
  StoredFields again;
  // A key missing from the file leaves its field alone, so the 5s would survive the load. That
  // they turn into 0 proves that the reset stored zeros and did not just leave the totals out.
  again.meter.TotalTimeP = 5;
  again.meter.TotalTimeI = 5;
  again.load(store);
  EXPECT_EQ(again, expected);
}

TEST_F(QSettingsProfileTest, FullSaveIsReadBackByANewProfile) {
  StoredFields saved = StoredFields::distinct();
  // The largest 32-bit unsigned value, 2^32 - 1. Passed through a signed int it would be written
  // as -1, which the check of the file's text below would catch.
  saved.meter.HangUpTime = 4294967295u;
  saved.Password = makePasswordValue("pw");
  {
    // This profile is gone before the second one is made, so what is loaded later can only come
    // from the file.
    QSettingsProfile profile(path_, log_);
    SettingsStore store(profile);
    saved.save(store);
    store.saveWindowPos(-20, 15);
  }
  EXPECT_THAT(fileText().toStdString(), HasSubstr("HangUpTime=4294967295\n"));

  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded, saved);
  EXPECT_TRUE(checkPassword("pw", loaded.Password));
  const WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, -20);
  EXPECT_EQ(pos.top, 15);
}

TEST_F(QSettingsProfileTest, EachSaveReplacesTheFileOnceWithAllItsValues) {
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields f = StoredFields::distinct();
  f.save(store);
  // The watch starts after a first save, which has already made the folder and the lock file;
  // otherwise there would be no folder to watch, and the lock file would count among the created
  // names.
  FolderWatch watch(QFileInfo(path_).absolutePath());
  ASSERT_TRUE(watch.valid());
  const struct {
    const char* name;
    std::function<void()> save;
  } saves[] = {
      {"saveAll", [&] { f.save(store); }},
      {"saveTotal", [&] { store.saveTotal(LineKind::phone, f.meter); }},
      {"saveReset", [&] { store.saveReset(20240701); }},
      {"saveWindowPos", [&] { store.saveWindowPos(-20, 15); }},
  };
  for (const auto& s : saves) {
    s.save();
    // One copy, in the writer's own folder, and one rename of it over the file.
    const FolderWatch::Seen seen = watch.take();
    // Exactly one new name per save: a second copy, or a temporary file straight beside the
    // profile, would add an entry and fail the match.
    EXPECT_THAT(seen.created, ElementsAre(Truly([](const std::string& name) {
                  return isWriterFolderName("Varnel.conf", name);
                })))
        << s.name;
    // Writing the file in place would give no move at all, and writing it key by key would give
    // several.
    EXPECT_THAT(seen.movedIn, ElementsAre("Varnel.conf")) << s.name;
  }
  StoredFields expected = f;
  // The saves ran in order: saveTotal stored the phone total again, then saveReset set the day and
  // both totals to zero, so the reset has the last word on these three.
  expected.period.ResetDayNext = 20240701;
  expected.meter.TotalTimeP = expected.meter.TotalTimeI = 0;
  StoredFields loaded;
  loaded.load(store);
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(store.loadWindowPos().left, -20);
  EXPECT_THAT(log_.lines, ElementsAre());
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
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields f = StoredFields::distinct();
  // Values that are not unsigned decimals leave their fields alone; the readable ones count.
  StoredFields expected = f;
  // Blanks around 90 do not count. ObsTime fails on its sign, ResetDay because 4294967296 is 2^32,
  // one more than 32 bits hold, HangUpTime on its comma and TotalTimeI because it is empty; these
  // keep their values from distinct().
  expected.meter.AdvTimeI = 90;
  expected.Password = "legacy";
  expected.period.ResetDayNext = 20240601;
  expected.meter.TotalTimeP = 77;
  f.load(store);
  EXPECT_EQ(f, expected);
  // QSettings takes an unquoted comma as a list separator, so 120,80 reaches the reader as two
  // items. The pair must come out whole here and again after the rewrite below.
  WindowPos pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 80);

  f.meter.TotalTimeP = 100;
  store.saveTotal(LineKind::phone, f.meter);
  expected.meter.TotalTimeP = 100;
  expected.meter.AdvTimeP = 5;  // QSettings writes the typed value back as a plain number
  // Starts from f, so an entry that still cannot be read after the rewrite leaves its field at the
  // value that expected holds too.
  StoredFields after = f;
  after.load(store);
  EXPECT_EQ(after, expected);
  pos = store.loadWindowPos();
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 80);
}

TEST_F(QSettingsProfileTest, AdvancedSettingsAreReadBackAndWhatIsNoNumberIsTheDefault) {
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  // The last member is text with a comma in it, which has to come back as one string and not as a
  // list.
  const AdvancedSettings set{600, 2048, 5400, 10, 3, "1800,300"};
  store.saveAdvanced(set);
  EXPECT_EQ(store.loadAdvanced(), set);
  // The file changes behind the profile's back. The same object must return the new values, which
  // shows that it does not go on serving what it saved before.
  writeFile(
      "[Settings]\nIdleHangUp=1\nIdleBytes=2\nMaxCallTime=3\nPricePerUnitP=4\nPricePerUnitI=5\n"
      "WarnBefore=60\n");
  EXPECT_EQ(store.loadAdvanced(), (AdvancedSettings{1, 2, 3, 4, 5, "60"}));

  // Covers empty text, words, signs, fractions, lists, hexadecimal and trailing text. 4294967296
  // is just past 32 bits and the twenty nines are past 64, so a value that wrapped around would be
  // noticed. Several of these, such as "+7" and "7 min", would get through a lenient parser like
  // strtoul.
  const char* unreadable[] = {"",    "abc", "-5",   "4294967296", "99999999999999999999",
                              "1.5", "1,5", "0x10", "+7",         "7 min"};
  for (const char* text : unreadable) {
    QByteArray file("[Settings]\n");
    // All five numbers get the same bad text, and WarnBefore is absent, so the result must equal a
    // default AdvancedSettings in full.
    for (const char* key :
         {"IdleHangUp", "IdleBytes", "MaxCallTime", "PricePerUnitP", "PricePerUnitI"}) {
      file += QByteArray(key) + '=' + text + '\n';
    }
    writeFile(file);
    EXPECT_EQ(store.loadAdvanced(), AdvancedSettings{}) << '"' << text << '"';
  }
}

TEST_F(QSettingsProfileTest, EmptyPasswordIsStoredAsAnEmptyValue) {
  writeFile("[Settings]\nPassword=legacy\n");
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields f;
  f.save(store);
  // The leading newline ties the match to the whole key, at the start of a line.
  EXPECT_THAT(fileText().toStdString(), HasSubstr("\nPassword=\n"));
  // Getting "" and not "default" shows that a stored empty value counts as present.
  EXPECT_EQ(profile.readText("Settings", "Password", "default"), "");
}

TEST_F(QSettingsProfileTest, LegacyPlainPasswordOpensTheGateAndIsHashedAtTheNextFullSave) {
  writeFile("[Settings]\nPassword=abc123\n");
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields f;
  f.load(store);
  EXPECT_TRUE(checkPassword("abc123", f.Password));
  // A prefix of the right password must fail, so the plain text is compared over its full length.
  EXPECT_FALSE(checkPassword("abc12", f.Password));

  f.save(store);
  // save() puts the hash into f itself, so memory and file hold the same text afterwards, which
  // the comparison after the reload relies on.
  EXPECT_TRUE(isPasswordHash(f.Password));
  EXPECT_THAT(fileText().toStdString(), Not(HasSubstr("abc123")));
  StoredFields reloaded;
  reloaded.load(store);
  EXPECT_EQ(reloaded.Password, f.Password);
  EXPECT_TRUE(checkPassword("abc123", reloaded.Password));
}

TEST_F(QSettingsProfileTest, WriteMakesAnExistingFileOwnerOnly) {
  writeFile("[Data]\nTotalTimeP=5\n");
  // Mode 0644. The write must not carry this over to the file it puts in place.
  ASSERT_TRUE(QFile::setPermissions(
      path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  QSettingsProfile profile(path_, log_);
  writeInt(profile, "Data", "TotalTimeI", 7);
  EXPECT_EQ(fileMode(), 0600u);
  // Writing one key keeps the others that were in the file.
  EXPECT_EQ(profile.readInt("Data", "TotalTimeP", 0), 5u);
  EXPECT_EQ(profile.readInt("Data", "TotalTimeI", 0), 7u);
}

TEST_F(QSettingsProfileTest, UnwritableLocationIsIgnoredAndReadsGiveTheDefaults) {
  // A plain file where the folder would go: not even root can create the folder.
  QFile blocker(dir_.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettingsProfile profile(dir_.path() + "/blocker/Quillfen/Varnel.conf", log_);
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
  // The default and not 900: after a failed save the profile must not hand back the values as if
  // they had been stored.
  EXPECT_EQ(loaded.meter.TotalTimeP, 0u);
  EXPECT_EQ(loaded.Password, "");
  EXPECT_EQ(store.loadWindowPos().left, 0);
}

TEST_F(QSettingsProfileTest, AFailedSaveIsOneLineWithItsKeysAndTheCause) {
  QFile blocker(dir_.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettingsProfile profile(dir_.path() + "/blocker/Quillfen/Varnel.conf", log_);
  SettingsStore store(profile);
  store.saveReset(20240701);
  // A reset is a single write, so its three keys share one line, in the order they are written.
  // The path is that of the folder that could not be made, not of the profile, and ENOTDIR is the
  // error for making a folder below a plain file.
  EXPECT_THAT(log_.lines, ElementsAre("Varnel: Data/ResetDayNext, Data/TotalTimeP, Data/TotalTimeI "
                                      "を保存できません: " +
                                      (dir_.path() + "/blocker/Quillfen: ").toStdString() +
                                      std::strerror(ENOTDIR)));
}

// What stands where the profile should be, made in the test's folder.
struct NotAFileCase {
  const char* name;
  // Returns false when the entry cannot be made, which fails the test. The folder of path exists
  // by then.
  std::function<bool(const QString& path, const QString& dir)> make;
};

// PrintToStringParamName builds the test's name from this output, so a case name has to be unique
// and made of letters, digits and underscores.
std::ostream& operator<<(std::ostream& os, const NotAFileCase& c) {
  return os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class NotAFile : public QSettingsProfileTest, public testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFile, ReadsAsAbsentIsNeverWrittenAndIsNamedOnce) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).absolutePath()));
  ASSERT_TRUE(GetParam().make(path_, dir_.path()));
  // lstat looks at the entry itself and not at what a link points to. A rename over the entry
  // would give it another inode, which the comparison at the end would show.
  struct stat before {};
  ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &before), 0);
  // Opening a FIFO for reading blocks until somebody opens it for writing, and here nobody does.
  const Deadline deadline;
  QSettingsProfile profile(path_, log_);
  SettingsStore store(profile);
  StoredFields f = StoredFields::distinct();
  const StoredFields expected = f;
  f.load(store);
  f.save(store);
  store.saveWindowPos(1, 2);
  EXPECT_EQ(f, expected);
  // The load and the two saves all meet the same entry, yet just one line is logged.
  EXPECT_THAT(log_.lines, ElementsAre(HasSubstr("通常のファイルではない")));
  struct stat after {};
  ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAFile,
    testing::Values(NotAFileCase{"Fifo",
                                 [](const QString& path, const QString&) {
                                   return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
                                 }},
                    NotAFileCase{"LinkToAFifo",
                                 [](const QString& path, const QString& dir) {
                                   // The entry is a link, so the FIFO is found only by looking at
                                   // the target.
                                   const QString fifo = dir + "/fifo";
                                   return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) ==
                                              0 &&
                                          QFile::link(fifo, path);
                                 }},
                    NotAFileCase{"LinkToAFolder",
                                 [](const QString& path, const QString& dir) {
                                   // QFile::link takes the target first and the name of the link
                                   // second.
                                   return QFile::link(dir, path);
                                 }},
                    NotAFileCase{"LinkToNothing",
                                 [](const QString& path, const QString& dir) {
                                   // Following this link gives the same error as a missing file,
                                   // so only a look at the link itself tells it from a first
                                   // start, where a write may create the profile.
                                   return QFile::link(dir + "/missing", path);
                                 }}),
    testing::PrintToStringParamName());

TEST_F(QSettingsProfileTest, LinkToARegularFileIsFollowedAndKept) {
  const QString real = dir_.path() + "/dotfiles/Varnel.conf";
  ASSERT_TRUE(QDir().mkpath(dir_.path() + "/dotfiles"));
  {
    // The inner scope closes the file, so its text is on disk before the profile reads it.
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Data]\nTotalTimeP=5\n");
  }
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).absolutePath()));
  ASSERT_TRUE(QFile::link(real, path_));
  QSettingsProfile profile(path_, log_);
  EXPECT_EQ(profile.readInt("Data", "TotalTimeP", 0), 5u);
  writeInt(profile, "Data", "TotalTimeI", 7);
  // A rename over path_ would put a plain file in place of the link and leave the real one with
  // its old contents. The link must stay, with the new value in the file it names.
  EXPECT_EQ(QFileInfo(path_).symLinkTarget(), real);
  EXPECT_EQ(profile.readInt("Data", "TotalTimeI", 0), 7u);
  QSettingsProfile direct(real, log_);
  EXPECT_EQ(direct.readInt("Data", "TotalTimeP", 0), 5u);
  EXPECT_EQ(direct.readInt("Data", "TotalTimeI", 0), 7u);
}

// Everything in a folder, "/" after the name of a folder, sorted.
QStringList entriesOf(const QString& folder) {
  QStringList names;
  // QDir::System is needed to list links that lead nowhere, such as the one planted among the
  // leftovers below.
  for (const QFileInfo& entry : QDir(folder).entryInfoList(
           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    // isDir() follows links, so a link to a folder has to be ruled out to get no slash.
    names.append(entry.fileName() + (entry.isDir() && !entry.isSymLink() ? "/" : ""));
  }
  return names;
}

class Leftovers : public QSettingsProfileTest {
 protected:
  void SetUp() override {
    // Sets path_, from which the folder is taken, so it must come first.
    QSettingsProfileTest::SetUp();
    folder_ = QFileInfo(path_).absolutePath();
    writeFile("[Data]\nTotalTimeP=5\n");
  }

  void plantFile(const QString& name, QFile::Permissions mode) {
    QFile file(folder_ + '/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Leftover copies hold a password hash too, so the planted files look like real ones inside.
    file.write("[Settings]\nPassword=$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\n");
    ASSERT_TRUE(file.setPermissions(mode));
  }

  void plantFolder(const QString& name, mode_t mode) {
    ASSERT_EQ(::mkdir(QFile::encodeName(folder_ + '/' + name).constData(), mode), 0);
    // mkdir takes the umask off the mode it is given; chmod sets the exact bits, on which the
    // outcome depends.
    ASSERT_EQ(::chmod(QFile::encodeName(folder_ + '/' + name).constData(), mode), 0);
  }

  QString folder_;
};

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kReadable = kOwnerOnly | QFile::ReadGroup | QFile::ReadOther;

TEST_F(Leftovers, OfCutShortWritesAreRemovedAndEverythingElseIsKept) {
  // What writes killed halfway leave: a writer's folder with its copy and QSettings's lock,
  // and what earlier versions left straight beside the file.
  plantFolder("Varnel.conf.a1B2c3", 0700);
  plantFile("Varnel.conf.a1B2c3/Varnel.conf", kOwnerOnly);
  plantFile("Varnel.conf.a1B2c3/Varnel.conf.lock", kReadable);
  plantFile("Varnel.conf.yQULdD", kOwnerOnly);
  plantFile("Varnel.conf.yQULdD.lock", kReadable);
  plantFile("Varnel.conf.yQULdD.wWpYlU", kOwnerOnly);
  // The user's own, another program's, and what no write of the program makes.
  QStringList kept = {"Varnel.conf", "Varnel.conf.lock"};
  // "backup" has six letters after the dot, as "yQULdD" has, and the file gets the same mode, so
  // the length of the ending alone must not decide. The name ending in ".orig" begins like a
  // leftover, so the whole name has to match.
  for (const char* name :
       {"Varnel.conf.bak", "Varnel.conf.backup", "Other.conf.yQULdD", "Varnel.conf.yQULdD.orig"}) {
    plantFile(name, kOwnerOnly);
    kept.append(name);
  }
  // Its ending is six characters long like that of a1B2c3, which is removed; the mode 0755 in
  // place of 0700 sets it apart.
  plantFolder("Varnel.conf.Saved1", 0755);
  kept.append("Varnel.conf.Saved1/");
  // The name has the form of a leftover, but the entry is a link, here to nothing, and links are
  // kept.
  ASSERT_TRUE(QFile::link(dir_.path() + "/elsewhere", folder_ + "/Varnel.conf.zXcVbN"));
  kept.append("Varnel.conf.zXcVbN");
  // Another user's, where the test may give a file away.
  plantFile("Varnel.conf.hJkLmN", kOwnerOnly);
  // Giving a file to another user takes root's rights. Without them the file would remain the
  // test's own and count as a real leftover, so it is deleted and the case left out.
  if (::chown(QFile::encodeName(folder_ + "/Varnel.conf.hJkLmN").constData(), 65534, 65534) == 0) {
    kept.append("Varnel.conf.hJkLmN");
  } else {
    ASSERT_TRUE(QFile::remove(folder_ + "/Varnel.conf.hJkLmN"));
  }
  QFile lock(path_ + ".lock");
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();

  QSettingsProfile profile(path_, log_);
  profile.removeLeftovers();
  kept.sort();
  EXPECT_EQ(entriesOf(folder_), kept);
  EXPECT_EQ(fileText(), "[Data]\nTotalTimeP=5\n");
  EXPECT_THAT(log_.lines, ElementsAre());
}

TEST_F(Leftovers, StayWhileAnotherCopyHoldsTheWritersLock) {
  plantFile("Varnel.conf.yQULdD", kOwnerOnly);
  const int held = ::open(QFile::encodeName(path_ + ".lock").constData(), O_RDONLY | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  // An flock belongs to the open file description, so this one also shuts out a second open()
  // within the same process and can stand in for another copy of the program.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  QSettingsProfile profile(path_, log_);
  profile.removeLeftovers();
  EXPECT_TRUE(QFile::exists(folder_ + "/Varnel.conf.yQULdD"));
  ::close(held);
  // Closing the descriptor released the lock. The same profile object must try again, so a
  // cleaning that was skipped is not remembered as done.
  profile.removeLeftovers();
  EXPECT_FALSE(QFile::exists(folder_ + "/Varnel.conf.yQULdD"));
}

TEST_F(Leftovers, BesideTheFileALinkNames) {
  const QString real = dir_.path() + "/dotfiles/Varnel.conf";
  ASSERT_TRUE(QDir().mkpath(dir_.path() + "/dotfiles"));
  ASSERT_TRUE(QFile::rename(path_, real));
  ASSERT_TRUE(QFile::link(real, path_));
  // Planted beside the real file and not beside the link, because that is where a write through
  // the link makes its copy.
  ASSERT_EQ(::mkdir(QFile::encodeName(real + ".x1Y2z3").constData(), 0700), 0);
  QSettingsProfile profile(path_, log_);
  profile.removeLeftovers();
  // The exact list also shows that the cleaning leaves no lock file in this folder.
  EXPECT_EQ(entriesOf(dir_.path() + "/dotfiles"), QStringList{"Varnel.conf"});
}

// The writers' lock as a test makes it: a file descriptor it may hold, closed at the end.
struct LockSetUp {
  int fd = -1;
  // Set only for the Qt writer's case. A QLockFile can be neither copied nor moved, hence the
  // pointer, and it unlocks when destroyed, so it has to live until the write has been tried.
  std::unique_ptr<QLockFile> qtLock;
  ~LockSetUp() {
    if (fd >= 0) ::close(fd);
  }
};

// What holds or blocks the lock, and whether a write may go ahead.
struct LockCase {
  const char* name;
  std::function<bool(const QString& lockPath, LockSetUp& setUp)> make;
  bool written;
};

std::ostream& operator<<(std::ostream& os, const LockCase& c) {
  return os << c.name;
}

class Lock : public QSettingsProfileTest, public testing::WithParamInterface<LockCase> {};

TEST_P(Lock, IsWaitedForABoundedTimeAndNeverRemoved) {
  writeFile("[Data]\nTotalTimeP=5\n");
  const QString lockPath = path_ + ".lock";
  const QByteArray lockName = QFile::encodeName(lockPath);
  LockSetUp setUp;
  ASSERT_TRUE(GetParam().make(lockPath, setUp));
  struct stat before {};
  ASSERT_EQ(::lstat(lockName.constData(), &before), 0);
  const Deadline deadline;
  QSettingsProfile profile(path_, log_);
  writeInt(profile, "Data", "TotalTimeP", 9);
  if (GetParam().written) {
    EXPECT_EQ(profile.readInt("Data", "TotalTimeP", 0), 9u);
    EXPECT_THAT(log_.lines, ElementsAre());
  } else {
    // Getting the stored 5 and not the default 0 shows that reading works while the lock cannot be
    // had.
    EXPECT_EQ(profile.readInt("Data", "TotalTimeP", 0), 5u);
    EXPECT_THAT(log_.lines, ElementsAre(StartsWith("Varnel: Data/TotalTimeP を保存できません: ")));
  }
  struct stat after {};
  ASSERT_EQ(::lstat(lockName.constData(), &after), 0) << "lock file removed";
  // A lock file deleted and made again would have a new inode. Two writers could then each lock a
  // different file under the same name and write at once.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// A lock file that nobody holds an flock on; its mere existence must not count as locked.
bool emptyFile(const QString& path, LockSetUp&) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lock,
    testing::Values(
        LockCase{"AFolder", [](const QString& lock, LockSetUp&) { return QDir().mkdir(lock); },
                 false},
        LockCase{"HeldByAnotherCopy",
                 [](const QString& lock, LockSetUp& setUp) {
                   setUp.fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CREAT, 0600);
                   // LOCK_NB makes a lock that is already taken fail the set-up at once and not
                   // wait.
                   return setUp.fd >= 0 && ::flock(setUp.fd, LOCK_EX | LOCK_NB) == 0;
                 },
                 false},
        // QLockFile holds an flock on the file too, as QSettings writers do.
        LockCase{"HeldByAQtWriter",
                 [](const QString& lock, LockSetUp& setUp) {
                   setUp.qtLock = std::make_unique<QLockFile>(lock);
                   return setUp.qtLock->tryLock(0);
                 },
                 false},
        // Made by a copy that has not locked it yet, or left by one killed before it did.
        LockCase{"NotLocked", emptyFile, true},
        LockCase{"LeftByAQtWriterThatIsGone",
                 [](const QString& lock, LockSetUp&) {
                   // The child takes the lock and leaves by _exit, which skips the QLockFile
                   // destructor that would delete the file. The kernel drops the flock when the
                   // process ends, so what stays is a file naming a process that is gone.
                   const pid_t pid = ::fork();
                   if (pid == 0) {
                     QLockFile left(lock);
                     ::_exit(left.tryLock(0) ? 0 : 1);  // ends without unlocking
                   }
                   int status = 0;
                   // Waiting for the child makes sure that its lock is released before the write
                   // starts, and the check for the file makes sure that it was really left behind.
                   return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                          WEXITSTATUS(status) == 0 && QFileInfo::exists(lock);
                 },
                 true}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace varnel

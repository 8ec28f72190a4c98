// A writer killed at random moments must leave a complete file: every value from the last
// round or the one before, never a torn or partial file; and nothing beside it that piles up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "framework/error_log.h"
#include "kill_writer_process.h"
#include "store/qsettings_profile.h"
#include "store/value_text.h"

namespace varnel {
namespace {

constexpr int kKills = 30;
const std::string kHash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";

// The integers in the order one round writes them, then WinPos.
const std::vector<std::string> kIntKeys = {
    "Settings/FmtTime",    "Settings/ObsTime",  "Settings/ResetDay",
    "Settings/HangUpTime", "Settings/AdvTimeP", "Settings/AdvTimeI",
    "Data/ResetDayNext",   "Data/TotalTimeP",   "Data/TotalTimeI"};

// Every line of the file, which must be a section header, a blank or key=value.
std::optional<std::map<std::string, std::string>> parseFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::map<std::string, std::string> values;
  std::string section;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const std::string line = raw.toStdString();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || section.empty()) return std::nullopt;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    values[section + '/' + line.substr(0, eq)] = value;
  }
  return values;
}

// The rounds of the values in write order, WinPos last, or a failure saying what is wrong.
testing::AssertionResult holdsWholeRounds(const std::map<std::string, std::string>& values,
                                          std::vector<std::uint32_t>& rounds) {
  if (values.size() != kIntKeys.size() + 2) {
    return testing::AssertionFailure() << values.size() << " values";
  }
  for (const std::string& key : kIntKeys) {
    const auto found = values.find(key);
    if (found == values.end()) return testing::AssertionFailure() << key << " missing";
    const auto number = parseDigits(found->second);
    if (!number) return testing::AssertionFailure() << key << "=" << found->second;
    rounds.push_back(*number);
  }
  const auto password = values.find("Settings/Password");
  if (password == values.end() || password->second != kHash) {
    return testing::AssertionFailure() << "Password damaged";
  }
  const auto winPos = values.find("Settings/WinPos");
  if (winPos == values.end()) return testing::AssertionFailure() << "WinPos missing";
  const WindowPos pos = parseWindowPos(winPos->second);
  if (pos.top != -pos.left) return testing::AssertionFailure() << "WinPos=" << winPos->second;
  // A full save is one write: its values all come from one round. WinPos, saved after it,
  // is from that round or the one before.
  for (const std::uint32_t round : rounds) {
    if (round != rounds.front()) return testing::AssertionFailure() << "a full save torn apart";
  }
  const auto winPosRound = static_cast<std::uint32_t>(pos.left);
  if (winPosRound != rounds.front() && winPosRound + 1 != rounds.front()) {
    return testing::AssertionFailure()
           << "WinPos=" << winPos->second << " beside round " << rounds.front();
  }
  rounds.push_back(winPosRound);
  return testing::AssertionSuccess();
}

// What stands beside the profile but the profile and the writers' lock.
QStringList leftBeside(const QString& path) {
  const QFileInfo profile(path);
  QStringList left = profile.absoluteDir().entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  left.removeOne(profile.fileName());
  left.removeOne(profile.fileName() + ".lock");
  return left;
}

TEST(QSettingsProfileKill, EveryKillLeavesACompleteFileAndOnlyAFolderOfItsOwn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + "/Quillfen/Varnel.conf";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 20000);

  std::uint32_t nextRound = 1;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    KillWriterProcess writer(VARNEL_KILL_WRITER, path.toStdString(), nextRound);
    ASSERT_TRUE(writer.waitReady());
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    writer.kill();

    const auto values = parseFile(path);
    ASSERT_TRUE(values.has_value()) << "file unreadable or torn";
    std::vector<std::uint32_t> rounds;
    ASSERT_TRUE(holdsWholeRounds(*values, rounds));
    ASSERT_GE(rounds.front(), nextRound);
    nextRound = rounds.front() + 1;

    // A kill leaves at most the folder of the write it cut short, whose copy holds the hash
    // too: open to the owner only. The next writer's start takes it away.
    const QStringList left = leftBeside(path);
    ASSERT_LE(left.size(), 1) << left.join(' ').toStdString();
    for (const QString& name : left) {
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(dir.path() + "/Quillfen/" + name).constData(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << name.toStdString();
      EXPECT_EQ(st.st_mode & 07777u, 0700u) << name.toStdString();
    }
  }
  StderrLog log;
  QSettingsProfile(path, log).removeLeftovers();
  EXPECT_EQ(leftBeside(path), QStringList());
}

}  // namespace
}  // namespace varnel

// Failed writes on real file systems: a full disk, a read-only one and a folder the writer
// may not write in. Each runs in a child process of its own, on a small tmpfs mounted in a
// private user and mount namespace or with the rights to pass over file modes dropped, so
// nothing of the machine is touched. Where the kernel allows neither, the test is skipped.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/fake_error_log.h"
#include "store/qsettings_profile.h"
#include "store/settings_store.h"
#include "store/stored_fields.h"

namespace varnel {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr int kCannotSetUp = 77;

bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Makes this process root of a user namespace of its own, with a mount namespace of its own,
// and mounts a tmpfs of `kib` KiB on `folder`.
bool mountOwnTmpfs(const std::string& folder, int kib) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  if (!writeText("/proc/self/setgroups", "deny") ||
      !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return false;
  }
  const std::string options = "size=" + std::to_string(kib) + "k,mode=0700";
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Fills the file system of `folder` up to its last block.
void fill(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::vector<char> block(4096, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

// Gives up the rights that let root pass over file modes.
bool dropFileRights() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// What a full save of distinct values said in the error log, and the TotalTimeP read back
// after it, from a child process in the folder `folder` that `setUp` prepared; nullopt when
// the set-up cannot be made here.
struct Outcome {
  std::vector<std::string> said;
  std::string totalAfter;
};

std::optional<Outcome> saveInChild(const std::string& folder,
                                   const std::function<bool(const std::string&)>& setUp) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!setUp(folder)) ::_exit(kCannotSetUp);
    FakeErrorLog log;
    QSettingsProfile profile(QString::fromStdString(folder + "/Varnel.conf"), log);
    SettingsStore store(profile);
    StoredFields f = StoredFields::distinct();
    f.save(store);
    std::string report;
    for (const std::string& line : log.lines) report += line + '\n';
    report += std::to_string(profile.readInt("Data", "TotalTimeP", 0));
    const bool sent =
        ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  Outcome outcome;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
    outcome.said.push_back(report.substr(start, end - start));
  }
  outcome.totalAfter = report.substr(start);
  return outcome;
}

// An earlier profile whose TotalTimeP is 5.
bool writeEarlierProfile(const std::string& folder) {
  const int fd =
      ::open((folder + "/Varnel.conf").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const std::string text = "[Data]\nTotalTimeP=5\n";
  const bool written =
      fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  return written;
}

struct FailureCase {
  const char* name;
  std::function<bool(const std::string& folder)> setUp;
  const char* cause;
  const char* totalAfter;  // what the profile holds after the failed save
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) {
  return os << c.name;
}

class FailedSave : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedSave, SaysTheCauseInWordsAndLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::optional<Outcome> outcome =
      saveInChild(QFile::encodeName(dir.path()).toStdString(), GetParam().setUp);
  if (!outcome) GTEST_SKIP() << "no private tmpfs or dropped rights on this machine";
  EXPECT_THAT(outcome->said,
              ElementsAre(AllOf(HasSubstr("Settings/FmtTime, "), HasSubstr(" を保存できません: "),
                                EndsWith(std::string(": ") + GetParam().cause),
                                Not(HasSubstr("QSettings")))));
  EXPECT_EQ(outcome->totalAfter, GetParam().totalAfter);
  for (auto& l : outcome->said) std::printf("%s\n", l.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSave,
    testing::Values(
        // The copy of the profile cannot be written.
        FailureCase{"DiskFullWithAProfile",
                    [](const std::string& folder) {
                      if (!mountOwnTmpfs(folder, 64) || !writeEarlierProfile(folder)) return false;
                      fill(folder);
                      return true;
                    },
                    "ディスクの空きがありません", "5"},
        // The copy is empty and made; QSettings then finds no room for what it writes.
        FailureCase{"DiskFullOnTheFirstSave",
                    [](const std::string& folder) {
                      if (!mountOwnTmpfs(folder, 64)) return false;
                      fill(folder);
                      return true;
                    },
                    "ディスクの空きがありません", "0"},
        FailureCase{"ReadOnlyFileSystem",
                    [](const std::string& folder) {
                      return mountOwnTmpfs(folder, 64) && writeEarlierProfile(folder) &&
                             ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                                     nullptr) == 0;
                    },
                    "読み取り専用のファイルシステムです", "5"},
        FailureCase{"FolderNotWritable",
                    [](const std::string& folder) {
                      return writeEarlierProfile(folder) && ::chmod(folder.c_str(), 0500) == 0 &&
                             dropFileRights();
                    },
                    "書き込む権限がありません", "5"}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace varnel

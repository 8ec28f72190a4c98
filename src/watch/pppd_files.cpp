/*
 * Reads files and directories with raw system calls, one bufferful at a time, until the kernel
 * reports the end. A read interrupted by a signal is repeated; any other failure comes back as its
 * errno.
 */
#include "watch/pppd_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace varnel {

int SystemPppdFiles::read(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  // Cleared only once the file is open: a failed open leaves the caller's old text, a failed read
  // the part read so far.
  text.clear();
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer_.data(), buffer_.size());
    if (n > 0) {
      text.append(buffer_.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // Saved before close(), which may change errno.
      if (n < 0) error = errno;
      break;
    }
  }
  ::close(fd);
  return error;
}

int SystemPppdFiles::list(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  for (;;) {
    // getdents64 rather than readdir: one call lists a few hundred processes.
    const ssize_t n = ::getdents64(fd, buffer_.data(), buffer_.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + at);
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
      // Records vary in length, so each gives the step to the next.
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return error;
}

bool SystemPppdFiles::exists(const std::string& path) {
  // access() follows symbolic links, so a dangling one counts as absent.
  return ::access(path.c_str(), F_OK) == 0;
}

bool SystemPppdFiles::executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace varnel

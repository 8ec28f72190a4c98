// The few calls on the file system that the pppd backend makes, behind an interface so that its
// logic runs in tests on an in-memory tree; and the one that makes them on the real system.
#pragma once

#include <string>
#include <vector>

namespace varnel {

class PppdFiles {
 public:
  virtual ~PppdFiles() = default;
  // Reads a whole small file into `text`; 0, or the errno.
  virtual int read(const std::string& path, std::string& text) = 0;
  // The names of a directory's entries, without "." and ".."; 0, or the errno.
  virtual int list(const std::string& path, std::vector<std::string>& names) = 0;
  // Whether anything is at `path`.
  virtual bool exists(const std::string& path) = 0;
  // Whether this process may run the program at `path`.
  virtual bool executable(const std::string& path) = 0;
};

// On the system's own calls. Not thread-safe: it reuses one buffer.
class SystemPppdFiles final : public PppdFiles {
 public:
  int read(const std::string& path, std::string& text) override;
  int list(const std::string& path, std::vector<std::string>& names) override;
  bool exists(const std::string& path) override;
  bool executable(const std::string& path) override;

 private:
  std::vector<char> buffer_ = std::vector<char>(32 * 1024);
};

}  // namespace varnel

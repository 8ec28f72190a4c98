// The byte counters of the network interface that carries a dial-up line, as the kernel shows
// them in <sys root>/class/net/<interface>/statistics/{rx,tx}_bytes.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "accounting/types.h"

namespace varnel {

class InterfaceCounters {
 public:
  virtual ~InterfaceCounters() = default;
  // Nothing when either counter cannot be read: no such interface (gone, or renamed), or no
  // number in the file.
  virtual std::optional<ByteCounters> read(const std::string& interface) = 0;
};

// Reads the files; `sysRoot` is "/sys" but in tests.
class SysfsInterfaceCounters final : public InterfaceCounters {
 public:
  explicit SysfsInterfaceCounters(std::string sysRoot) : sysRoot_(std::move(sysRoot)) {}
  std::optional<ByteCounters> read(const std::string& interface) override;

 private:
  std::string sysRoot_;
};

}  // namespace varnel

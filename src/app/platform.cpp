/*
 * Builds the set of paths the program works on and turns it into the pppd backend's options.
 * Default PppdOptions supply the machine's paths, platformUnder puts the root before each, and
 * pppdOptions later copies the results into fresh options.
 */
#include "app/platform.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "history/sqlite_history_store.h"
#include "store/qsettings_profile.h"
#include "watch/nm_remote_access.h"
#include "watch/pppd_watch.h"

namespace varnel {

// The root is joined as plain text, so it should not end in a slash: /tmp/t and /proc give
// /tmp/t/proc.
Platform platformUnder(const std::string& root, Clock& clock, QString profilePath,
                       std::string historyPath, QString systemBusAddress) {
  const PppdOptions machine;
  // Platform holds the clock by reference, so the clock must outlive the platform and what is
  // built on it.
  Platform platform{.clock = clock,
                    .profilePath = std::move(profilePath),
                    .historyPath = std::move(historyPath),
                    .systemBusAddress = std::move(systemBusAddress),
                    .procRoot = root + machine.procRoot,
                    .runRoot = root + machine.runRoot,
                    .sysRoot = root + machine.sysRoot,
                    .etcRoot = root + machine.etcRoot,
                    .pon = root + machine.pon,
                    .pppdPrograms = {}};
  for (const std::string& program : machine.programs) {
    platform.pppdPrograms.push_back(root + program);
  }
  return platform;
}

Platform machinePlatform(Clock& clock) {
  std::string root;
#ifdef VARNEL_TEST_HOOKS
  // Never in a shipped build: a root that hides the machine's pppd would be a way past the limit.
  if (const char* testRoot = std::getenv("VARNEL_TEST_ROOT")) root = testRoot;
#endif
  return platformUnder(root, clock, defaultProfilePath(), defaultHistoryPath(),
                       NmRemoteAccess::systemBusAddress());
}

// Each call makes a new watch; the paths are copied, so the platform is left as it was.
PppdOptions pppdOptions(const Platform& platform) {
  PppdOptions options;
  options.procRoot = platform.procRoot;
  options.runRoot = platform.runRoot;
  options.sysRoot = platform.sysRoot;
  options.etcRoot = platform.etcRoot;
  options.pon = platform.pon;
  options.programs = platform.pppdPrograms;
  options.watch = std::make_unique<SystemPppdWatch>();
  return options;
}

}  // namespace varnel

/*
 * Turns the errno of a failed write step into the text that the profile's log line gives as cause.
 */
#include "store/write_failure.h"

#include <cerrno>
#include <cstring>

#include "resources/strings.h"

namespace varnel {

std::string failureCause(int error) {
  switch (error) {
    case 0:
      return std::string(strings::CauseNotWritten);
    case ENOSPC:
      return std::string(strings::CauseDiskFull);
    case EACCES:
    case EPERM:
      return std::string(strings::CauseAccessDenied);
    case EROFS:
      return std::string(strings::CauseReadOnly);
    default:
      // Copied into the returned string, so a later strerror call cannot change it.
      return std::strerror(error);
  }
}

}  // namespace varnel

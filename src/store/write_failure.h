// The cause of a failed profile write, in words.
#pragma once

#include <string>

namespace varnel {

// Japanese words for what the user can mend (a full disk, a refused access, a read-only file
// system), the C library's text for any other errno, and for 0 (QSettings failed and no cause
// is known) that the write failed.
std::string failureCause(int error);

}  // namespace varnel

// What a profile write cut short by a crash leaves beside the profile, told by name.
#pragma once

#include <string_view>

namespace varnel {

// "<profile>.XXXXXX", each X a letter or digit (mkdtemp's): the folder a writer works in.
bool isWriterFolderName(std::string_view profileName, std::string_view name);

// What earlier versions wrote straight beside the profile: the copy "<profile>.XXXXXX", its
// QSettings lock "<profile>.XXXXXX.lock" and QSettings's new file "<profile>.XXXXXX.YYYYYY",
// each X and Y a letter (QTemporaryFile's). Qt draws them from both cases, so a name whose
// XXXXXX is in one case only, as in "Varnel.conf.backup", is taken to be the user's own.
bool isEarlierWriteName(std::string_view profileName, std::string_view name);

}  // namespace varnel

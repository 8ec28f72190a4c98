#include "store/leftovers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace varnel {
namespace {

struct NameCase {
  std::string_view name;
  bool folder;
  bool earlierWrite;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
  return os << c.name;
}

class LeftoverName : public testing::TestWithParam<NameCase> {};

TEST_P(LeftoverName, IsTakenForWhatTheProgramMakesOnly) {
  EXPECT_EQ(isWriterFolderName("Varnel.conf", GetParam().name), GetParam().folder);
  EXPECT_EQ(isEarlierWriteName("Varnel.conf", GetParam().name), GetParam().earlierWrite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftoverName,
    testing::Values(
        // A writer's folder (mkdtemp), or an earlier version's copy (QTemporaryFile).
        NameCase{"Varnel.conf.a1B2c3", true, false}, NameCase{"Varnel.conf.123456", true, false},
        NameCase{"Varnel.conf.yQULdD", true, true},
        // An earlier copy's QSettings lock and QSettings's new file beside it.
        NameCase{"Varnel.conf.yQULdD.lock", false, true},
        NameCase{"Varnel.conf.yQULdD.wWpYlU", false, true},
        // Six letters in one case: most likely named by the user.
        NameCase{"Varnel.conf.backup", true, false}, NameCase{"Varnel.conf.BACKUP", true, false},
        NameCase{"Varnel.conf.backup.lock", false, false},
        // Not of the program's making.
        NameCase{"Varnel.conf", false, false}, NameCase{"Varnel.conf.lock", false, false},
        NameCase{"Varnel.conf.bak", false, false}, NameCase{"Varnel.conf.yQULdDx", false, false},
        NameCase{"Varnel.conf.yQU-dD", false, false}, NameCase{"Varnel.confxyQULdD", false, false},
        NameCase{"Varnel.conf.yQULdD.orig", false, false},
        NameCase{"Varnel.conf.yQULdD.wWpY1U", false, false},
        NameCase{"Varnel.conf.yQULdD.lock.1", false, false},
        NameCase{"Other.conf.yQULdD", false, false}, NameCase{".yQULdD", false, false}));

}  // namespace
}  // namespace varnel

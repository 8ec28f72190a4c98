// The one-copy name is the id the package gives the program.
#include "app/one_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace varnel {
namespace {

TEST(OneCopy, TheNameIsTheMetainfosId) {
  std::ifstream file(VARNEL_METAINFO);
  ASSERT_TRUE(file.is_open());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("<id>" + std::string(OneCopyId) + "</id>"), std::string::npos);
}

}  // namespace
}  // namespace varnel

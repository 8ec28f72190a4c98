/*
 * Checks the wording failureCause gives for an errno value: fixed Japanese texts for the common
 * causes, a general one for 0, and strerror's text for the others tried.
 */
#include "store/write_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace varnel {
namespace {

TEST(FailureCause, TheUsersOwnCausesInWordsTheRestAsTheLibrarySaysThem) {
  const struct {
    int error;
    std::string cause;
  } cases[] = {
      {ENOSPC, "ディスクの空きがありません"}, {EACCES, "書き込む権限がありません"},
      {EPERM, "書き込む権限がありません"},    {EROFS, "読み取り専用のファイルシステムです"},
      {0, "書き出しに失敗しました"},          {EIO, std::strerror(EIO)},
      {EDQUOT, std::strerror(EDQUOT)},
  };
  for (const auto& c : cases) EXPECT_EQ(failureCause(c.error), c.cause) << c.error;
}

}  // namespace
}  // namespace varnel

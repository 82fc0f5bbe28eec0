// The harness itself: the local server answers and accepts the tests' login.
#include <gtest/gtest.h>

#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {
namespace {

TEST(FirebirdServer, CreatesADatabaseInAScratchFolder) {
  ASSERT_TRUE(FirebirdServerAnswers());
  ScratchFolder folder;
  auto path = (folder.Path() / "harness.fdb").string();
  std::string out = RunIsql(CreateDatabaseStatement(path) +
                            "SELECT 'answer:' || (6 * 7) FROM RDB$DATABASE;\n");
  EXPECT_NE(out.find("answer:42"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace testsupport

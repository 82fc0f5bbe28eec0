// Backup tasks whose database and repository paths hold characters beyond
// ASCII or an "=", run by the installed program against the real server:
// the backup, its test restore and compression, and a restore of the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/runs/restore_run.h"
#include "tests/app/cli/backup_task_fixture.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

class UnusualPathTest : public BackupTaskTest {
 protected:
  UnusualPathTest() { database_ = scratch_.Path() / "läden.fdb"; }
};

TEST_F(UnusualPathTest, ABackupTestRestoresCompressesAndRestoresAgain) {
  struct Case {
    const char* name;
    bool restore_test;
    bool archive;
  };
  const Case cases[] = {
      {"rép-ä", true, true},
      {"rép-ä plain", false, false},
      {"eq=x", true, false},
      {"eq=12", true, true},
  };
  const std::vector<Task> tasks = WriteTaskPerCase(cases);

  for (const Task& task : tasks) {
    SCOPED_TRACE(task.repository.string());
    ProgramResult result = program_.Run({task.name});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");

    std::set<std::string> files = FileNames(task.repository);
    ASSERT_EQ(files.size(), 2u);
    std::string backup = *files.begin();
    EXPECT_EQ(ReadFile(task.repository / "vardeck.log"), HealthySummary(backup));
    EXPECT_EQ(LastBackup(task), (task.repository / backup).string());

    app::TBackupTaskSettings server;
    server.Server = kServerHost;
    server.User = kUser;
    server.Pass = kPassword;
    app::PerformRestore(server, (task.repository / backup).string(), {});
    fs::path restored = (task.repository / backup).replace_extension(".fdb");
    EXPECT_NE(RunIsql(ConnectStatement(restored.string()) + "SELECT NAME FROM CUSTOMER;\n").find("Ada"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace testsupport

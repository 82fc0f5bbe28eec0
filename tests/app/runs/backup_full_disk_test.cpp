// A repository whose disk fills up during a run, against the local database
// server. The test runs alone and waits until the server has let go of the
// test-restore database it could not grow: after such a failure the server
// (3.0.11) answers other tests' attachments meanwhile with "Bad file
// descriptor" on their own databases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/common/file_name_parts.h"
#include "app/runs/backup_run.h"
#include "app/runs/restore_run.h"
#include "app/tasks/settings_file.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/small_disk.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

const std::string kFailed = "--------------BACKUP FAILED!-------------";

class BackupRun : public RunFixture {
 protected:
  std::string LogOf(const std::string& repository) const { return ReadFile(fs::path(repository) / "vardeck.log"); }

  // Whether the server has no database of the folder open, within a minute.
  static bool ServerLetGo(const std::string& folder) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(200)))
      if (testsupport::DatabasesInUse().find(folder + "/") == std::string::npos) return true;
    return false;
  }
};

// A repository whose disk fills up during the test restore or the
// compression: the run fails saying why, and keeps the complete backup,
// which "LastBackup" names, and nothing else it made.
TEST_F(BackupRun, ADiskThatFillsUpKeepsTheBackupAndLeavesNoPartialFile) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);  // a backup of about 2 MB, restored about 3.4 MB
  struct Case {
    const char* name;
    bool restoreTest;
    bool doArchive;
  } cases[] = {{"test restore", true, false}, {"compression", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SmallDisk disk(Folder(), c.name, 3 * 1024 * 1024);
    const std::string repository = disk.Path().string();
    app::TBackupTaskSettings task = Task(c.name, repository);
    task.RestoreTest = c.restoreTest;
    task.DoArchive = c.doArchive;
    SaveTask(task);

    app::RunBackupTask(task.TaskName);
    ASSERT_TRUE(ServerLetGo(repository)) << "the server still has the test-restore database open";

    std::vector<std::string> entries = FolderEntries(repository);
    ASSERT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
    EXPECT_THAT(entries[0], MatchesRegex("[0-9.]{8}_[0-9]{4}_sales\\.gbk"));
    EXPECT_EQ(entries[1], "vardeck.log");
    const std::string backup = repository + "/" + entries[0];
    EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), backup);
    const std::string log = LogOf(repository);
    EXPECT_THAT(log, HasSubstr(kFailed));
    if (c.doArchive)
      EXPECT_THAT(log, HasSubstr("\r\nCannot write file \"" + app::ChangeFileExt(backup, ".fbkz") +
                                 "\". No space left on device\r\n"));
    else
      EXPECT_THAT(log, HasSubstr("No space left on device"));

    const fs::path kept = Folder() / (std::string(c.name) + ".gbk");
    fs::copy_file(backup, kept);
    LogRecorder restore;
    app::PerformRestore(Task("restore", ""), kept.string(), restore.Callback());
    ASSERT_EQ(restore.Lines().back(), "Restore complete!") << "the kept backup is whole";
    EXPECT_EQ(Rows(app::ChangeFileExt(kept.string(), ".fdb")), OriginalRows());
  }
}

}  // namespace
}  // namespace apptest

// Backups and restores through the local Firebird server's service manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/dbclient/server_service.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace dbclient {
namespace {

using namespace testsupport;

// True when any line contains text as a substring; false when there are no lines.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class ServerBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before any service runs when the server does not answer; otherwise the sample
    // database is created at database_.
    ASSERT_TRUE(FirebirdServerAnswers());
    CreateSampleDatabase(database_);
  }

  // Connects a backup service, names the database and one backup file, and returns the server's
  // output lines once the service has ended; verbose decides whether tables are reported.
  std::vector<std::string> Backup(bool verbose) {
    TVdBackupService backup;
    ConnectToServer(backup);
    backup.SetDatabaseName(database_);
    backup.BackupFile().Add(backup_file_);
    backup.SetVerbose(verbose);
    return RunToEnd(backup);
  }

  ScratchFolder folder_;
  // These paths are built from folder_, so folder_ must stay declared before them.
  std::string database_ = (folder_.Path() / "sample.fdb").string();
  std::string backup_file_ = (folder_.Path() / "sample.fbk").string();
};

TEST_F(ServerBackup, VerboseBackupReportsEveryTableUntilTheEnd) {
  std::vector<std::string> lines = Backup(true);
  EXPECT_TRUE(AnyLineHas(lines, "gbak:readied database " + database_));
  for (const char* table : {"CUSTOMERS", "ORDERS", "NOTES"})
    EXPECT_TRUE(AnyLineHas(lines, table)) << table;
  EXPECT_TRUE(AnyLineHas(lines, "closing file, committing, and finishing"));
  EXPECT_GT(std::filesystem::file_size(backup_file_), 0u);
}

TEST_F(ServerBackup, QuietBackupWritesTheFile) {
  std::vector<std::string> lines = Backup(false);
  // Without verbose, no table name appears.
  EXPECT_FALSE(AnyLineHas(lines, "CUSTOMERS"));
  EXPECT_GT(std::filesystem::file_size(backup_file_), 0u);
}

TEST_F(ServerBackup, RestoreCreatesADatabaseTheServerOpens) {
  Backup(false);
  std::string restored = (folder_.Path() / "restored.fdb").string();
  TVdRestoreService restore;
  ConnectToServer(restore);
  restore.BackupFile().Add(backup_file_);
  restore.DatabaseName().Add(restored);
  // The value 8192 is read back from MON$DATABASE below.
  restore.SetPageSize(8192);
  restore.SetVerbose(true);
  std::vector<std::string> lines = RunToEnd(restore);
  EXPECT_TRUE(AnyLineHas(lines, "NOTES"));

  // Each query tags its value, so a plain find locates it whatever isql's column layout is.
  std::string out = RunIsql(ConnectStatement(restored) +
                            "SELECT 'customers:' || COUNT(*) FROM CUSTOMERS;\n"
                            "SELECT 'page:' || MON$PAGE_SIZE FROM MON$DATABASE;\n"
                            "SELECT 'note:' || CAST(BODY AS VARCHAR(200)) FROM NOTES;\n");
  EXPECT_NE(out.find("customers:2"), std::string::npos) << out;
  EXPECT_NE(out.find("page:8192"), std::string::npos) << out;
  EXPECT_NE(out.find("note:a note kept in a blob, long enough to matter: 0123456789abcdef"),
            std::string::npos)
      << out;
}

TEST_F(ServerBackup, RestoreOntoAnExistingDatabaseFailsWithTheServersMessage) {
  Backup(false);
  TVdRestoreService restore;
  ConnectToServer(restore);
  restore.BackupFile().Add(backup_file_);
  // The target is the sample database itself, which already exists.
  restore.DatabaseName().Add(database_);
  try {
    RunToEnd(restore);
    // Reached only when the restore did not throw.
    ADD_FAILURE() << "restored over an existing database";
  } catch (const EVdServerError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("Database " + database_ +
                        " already exists.  To replace it, use the -REP switch.\r\n"),
              std::string::npos)
        << error.what();
  }
  // After the error the service is no longer active, and the existing database still holds its one
  // order.
  EXPECT_FALSE(restore.Active());
  EXPECT_NE(RunIsql(ConnectStatement(database_) + "SELECT 'still:' || COUNT(*) FROM ORDERS;\n")
                .find("still:1"),
            std::string::npos);
}

}  // namespace
}  // namespace dbclient

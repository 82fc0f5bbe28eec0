// Abort through the log window against the local database server, on a
// database whose backup and restore take the server seconds: "Close" comes
// only once the server's task has ended, the run leaves none of its files,
// its abort is the last line, a restore that the server cannot end early is
// said to be waited for, and the next restore runs to its end.
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/log_window.h"
#include "platform/scheduler/run_program.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class LogWindowAbort : public apptest::RunFixture {
 protected:
  // A database of a million rows (about 100 MB) and its backup, made once.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::ScratchFolder>();
    big_ = (folder_->Path() / "big.fdb").string();
    testsupport::RunIsql(testsupport::CreateDatabaseStatement(big_) +
                         "CREATE TABLE MANY_ROWS (ID INTEGER NOT NULL, A BIGINT, B VARCHAR(60));\n"
                         "COMMIT;\nSET TERM ^;\n"
                         "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1000000) DO BEGIN\n"
                         "  INSERT INTO MANY_ROWS VALUES (:i, :i * 7919, :i || '.' || (:i * 104729) || '.' || "
                         "(:i * 1299709));\n"
                         "  i = i + 1; END END^\nSET TERM ;^\nCOMMIT;\n");
    bigBackup_ = (folder_->Path() / "big.gbk").string();
    platform::RunProgram({"fbsvcmgr", std::string(testsupport::kServerHost) + ":service_mgr", "user",
                          testsupport::kUser, "password", testsupport::kPassword, "action_backup", "dbname", big_,
                          "bkp_file", bigBackup_});
  }
  static void TearDownTestSuite() { folder_.reset(); }

  QPlainTextEdit* Memo() { return window_.findChild<QPlainTextEdit*>("Memo1"); }
  QPushButton* Button() { return window_.findChild<QPushButton*>("BTClose"); }
  std::string MemoText() { return Memo()->toPlainText().toStdString(); }
  std::string LastLine() { return Memo()->document()->lastBlock().text().toStdString(); }

  // Presses "Abort!" at the server's first line; at "Close" notes what the
  // server has open and what the folder holds, then closes the window.
  void AbortAtTheFirstServerLine(const fs::path& folder) {
    QTimer::singleShot(0, [this, folder] {
      ASSERT_TRUE(QTest::qWaitFor([&] { return MemoText().find("gbak:") != std::string::npos; }, 60000));
      QTest::mouseClick(Button(), Qt::LeftButton);
      ASSERT_TRUE(QTest::qWaitFor([&] { return Button()->text() == "Close"; }, 120000));
      inUseAtClose_ = testsupport::DatabasesInUse();
      entriesAtClose_ = apptest::FolderEntries(folder);
      QTest::mouseClick(Button(), Qt::LeftButton);
    });
  }

  static std::unique_ptr<testsupport::ScratchFolder> folder_;
  static std::string big_, bigBackup_;
  TDLGLog window_;
  std::string inUseAtClose_;
  std::vector<std::string> entriesAtClose_;
};

std::unique_ptr<testsupport::ScratchFolder> LogWindowAbort::folder_;
std::string LogWindowAbort::big_, LogWindowAbort::bigBackup_;

TEST_F(LogWindowAbort, AnAbortedBackupEndsTheServersTaskAndLeavesNoBackup) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  std::string repository = Repository("big repo");
  app::TBackupTaskSettings task = Task("big", repository);
  task.DB = big_;
  task.DoArchive = true;
  AbortAtTheFirstServerLine(repository);

  window_.RunBackup(task);

  EXPECT_THAT(inUseAtClose_, Not(HasSubstr(big_))) << "the server's backup still ran at \"Close\"";
  EXPECT_THAT(entriesAtClose_, IsEmpty());
  EXPECT_THAT(apptest::FolderEntries(repository), IsEmpty());
  EXPECT_EQ(LastLine(), "Backup aborted by user!");
  EXPECT_THAT(MemoText(), Not(HasSubstr("gbak:closing file"))) << "no server line after the abort is shown";
  EXPECT_THAT(MemoText(), Not(HasSubstr("cannot be stopped")));
}

TEST_F(LogWindowAbort, AnAbortedRestoreLeavesNoDatabaseAndTheNextRestoreRunsToItsEnd) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const fs::path repository = Repository("restores");
  const fs::path backup = repository / "big.gbk";
  fs::copy_file(bigBackup_, backup);
  const std::string restored = (repository / "big.fdb").string();
  AbortAtTheFirstServerLine(repository);

  window_.RunRestore(Task("restore", ""), backup.string());

  EXPECT_THAT(inUseAtClose_, Not(HasSubstr(restored))) << "the server's restore still ran at \"Close\"";
  EXPECT_THAT(entriesAtClose_, ::testing::ElementsAre("big.gbk"));
  EXPECT_EQ(LastLine(), "Restore aborted by user!");
  // The server lets nobody attach to a database it restores.
  EXPECT_THAT(MemoText(), HasSubstr("The server's restore cannot be stopped, the run waits until the server ends it: "));

  QTimer::singleShot(0, [this] {
    ASSERT_TRUE(QTest::qWaitFor([&] { return Button()->text() == "Close"; }, 120000));
    QTest::mouseClick(Button(), Qt::LeftButton);
  });
  window_.RunRestore(Task("restore", ""), backup.string());

  EXPECT_EQ(LastLine(), "Restore complete!");
  EXPECT_TRUE(fs::exists(restored));
}

}  // namespace
}  // namespace ui

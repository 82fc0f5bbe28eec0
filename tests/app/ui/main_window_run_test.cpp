// "Backup now" and "Restore backup" through the main window and its log
// window against the local database server: the memo holds every line the
// run logged, the button ends as "Close", the repository holds the
// compressed backup and the appended backup log, no mail goes out, a No to
// the restore-test question skips the test restore, and restoring the new
// backup gives back the original rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <regex>

#include "app/runs/backup_run.h"
#include "app/runs/skip_flags.h"
#include "app/ui/log_window.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/app/ui/main_window_fixture.h"
#include "tests/support/firebird_server.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using apptest::LogCall;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The lines a memo shows for these calls of the log callback: a text without
// NewLine extends the last line, line breaks inside a text start new lines.
std::vector<std::string> MemoLines(const std::vector<LogCall>& calls) {
  std::string text;
  for (const LogCall& call : calls) text += (call.new_line && !text.empty() ? "\n" : "") + call.text;
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream in(std::regex_replace(text, std::regex("\r\n"), "\n")); std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Dates, times, sizes and the two repositories' names made alike.
std::vector<std::string> Masked(std::vector<std::string> lines) {
  for (std::string& line : lines) line = std::regex_replace(std::regex_replace(line, std::regex("repo[RW]"), "repo"),
                                                            std::regex("[0-9]+"), "#");
  return lines;
}

class MainWindowRunTest : public apptest::RunFixture, public MainWindowDriver {
 protected:
  MainWindowRunTest() {
    task_ = Task("Window", Repository("repoW"));
    task_.DoArchive = true;
    task_.RestoreTest = true;
    task_.DoSendMail = true;
    task_.MailServer = peer_.Address();
    task_.Address = "ops@example.test";
    task_.Sender = "vardeck@example.test";
    SaveTask(task_);
  }

  // Waits in the shown log window for "Close", takes its memo and closes it.
  std::function<void(QWidget*)> CloseWhenDone(std::vector<std::string>& memo, bool& closeEnabled) {
    return [&memo, &closeEnabled](QWidget* modal) {
      auto* log = dynamic_cast<TDLGLog*>(modal);
      ASSERT_NE(log, nullptr);
      auto* button = log->findChild<QPushButton*>("BTClose");
      ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == "Close"; }, 60000));
      QCoreApplication::sendPostedEvents(log);
      memo = MemoLines({{log->findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString(), false, true}});
      closeEnabled = button->isEnabled();
      button->click();
    };
  }

  testsupport::SmtpPeer peer_{{.listen = {"25=plain"}}};
  testsupport::MessageBoxRecorder boxes_{platform::IDNO};
  app::TBackupTaskSettings task_;
};

TEST_F(MainWindowRunTest, BackupNowThenRestoreBackupOfItsCompressedBackup) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  // The same run without the window, for the lines it logs.
  apptest::LogRecorder reference;
  app::TBackupTaskSettings referenceTask = task_;
  referenceTask.Location = Repository("repoR");
  app::SkipRestoreTest = true;
  app::PerformBackup(referenceTask, true, reference.Callback());

  window_.show();
  std::vector<std::string> memo;
  bool closeEnabled = false;
  testsupport::AnswerNextModal(CloseWhenDone(memo, closeEnabled));
  Click("btnCreate");

  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Confirm to perform restore test?");
  EXPECT_EQ(boxes_.boxes[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
  EXPECT_TRUE(closeEnabled);
  EXPECT_EQ(Masked(memo), Masked(MemoLines(reference.Calls())));
  EXPECT_GT(memo.size(), 20u) << "the server's verbose lines are there";
  EXPECT_THAT(memo, Contains("-------------Backup complete-------------"));
  EXPECT_THAT(memo, Not(Contains("Test restore starting..."))) << "No skipped the test restore";
  EXPECT_EQ(Value(task_.TaskName, "RestoreTest"), "1") << "the setting stays on";

  const std::vector<std::string> files = apptest::FolderEntries(task_.Location);
  ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
  EXPECT_THAT(files[0], ::testing::EndsWith(".fbkz"));
  EXPECT_EQ(files[1], "vardeck.log");
  const std::string backup = (fs::path(task_.Location) / files[0]).string();
  EXPECT_EQ(Value(task_.TaskName, "LastBackup"), backup);
  EXPECT_NE(apptest::ReadFile(fs::path(task_.Location) / "vardeck.log").find("-------------Backup complete"),
            std::string::npos);
  EXPECT_THAT(peer_.Messages(), IsEmpty());
  EXPECT_FALSE(app::SkipMail) << "the run clears the flags it was given";

  // "Restore backup" offers that backup; accepting it restores it beside it.
  std::string offered;
  std::vector<std::string> restoreMemo;
  testsupport::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    offered = dialog->selectedFiles().value(0).toStdString();
    testsupport::AnswerNextModal(CloseWhenDone(restoreMemo, closeEnabled), dialog);
    static_cast<QDialog*>(dialog)->accept();
  });
  Click("btnRestore");
  EXPECT_EQ(offered, backup);
  EXPECT_THAT(restoreMemo, Contains("Restore complete!"));
  EXPECT_EQ(Rows(fs::path(backup).replace_extension(".fdb").string()), OriginalRows());
}

}  // namespace
}  // namespace ui

// The file verbs in the real log window on the offscreen platform, against
// the local database server: what the window shows and what lies beside the
// file afterwards.
#include "app/ui/shell_run_window.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/runs/skip_flags.h"
#include "app/shell/shell_verbs.h"
#include "app/tasks/settings_file.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/support/firebird_server.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Each test needs the local server to answer and a saved task named "lender"; SetUp installs the
// real log window, and TearDown clears it again with an empty value.
class ShellVerbsWindow : public RunFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    SaveTask(Task("lender", Repository("lender")));
    ui::InstallShellRunWindow();
  }
  void TearDown() override { app::SetShellRunWindow({}); }

  // Runs the verb; once its log window's button says "Close", takes the
  // memo's lines and the window's title and presses Enter, which the button
  // answers as the window's default button.
  std::vector<std::string> Run(const std::function<void()>& verb) {
    std::vector<std::string> lines;
    title_.clear();
    // The timer lives on this thread, so its checks run only while the verb spins the event loop,
    // as its log window does until it is closed; every 20 ms it looks at each top-level window.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* button = window->findChild<QPushButton*>("BTClose");
        // Hidden windows are skipped, and so is a log window whose button does not yet read
        // "Close", since its memo may still grow.
        if (!window->isVisible() || !button || button->text() != "Close") continue;
        // Cleared first, so a second match keeps only the latest capture rather than two copies.
        lines.clear();
        title_ = window->windowTitle().toStdString();
        for (const QString& line : window->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n'))
          lines.push_back(line.toStdString());
        // Enter closes the window through its default button, which lets the verb's call below
        // return.
        QTest::keyClick(window, Qt::Key_Return);
      }
    });
    poll.start();
    verb();
    // Empty, with title_ empty too, when no window ever reached "Close".
    return lines;
  }

  std::string title_;  // the title of the last run's log window
};

TEST_F(ShellVerbsWindow, BackupThisDatabaseLeavesOneCompressedBackupAndNothingElse) {
  const auto before = FolderEntries(Folder());
  const auto lines = Run([&] { app::BackupFromShell(Database()); });
  EXPECT_EQ(title_, "Log - " + Database());
  EXPECT_THAT(lines, Contains("-------------Backup complete-------------"));
  EXPECT_THAT(lines, Contains("Compressing complete"));

  std::vector<std::string> added;
  for (const auto& entry : FolderEntries(Folder()))
    if (std::find(before.begin(), before.end(), entry) == before.end()) added.push_back(entry);
  // Exactly one new entry, the compressed backup; neither an uncompressed .gbk nor a backup log
  // may remain.
  EXPECT_THAT(added, ElementsAre(MatchesRegex("[0-9.]+_[0-9]{4}_sales\\.fbkz"))) << "no .gbk, no backup log";
  // A shell backup leaves the task's LastBackup value empty.
  EXPECT_EQ(app::ReadIniString(Task("lender", "").TaskName, "LastBackup"), "");
  // After the verb, every skip flag is back to false.
  EXPECT_FALSE(app::SkipMail || app::SkipRestoreTest || app::SkipLogFile);
}

TEST_F(ShellVerbsWindow, RestoreThisBackupRecreatesTheRowsAndASecondRestoreShowsTheServersRefusal) {
  Run([&] { app::BackupFromShell(Database()); });
  std::string backup;
  for (const auto& entry : FolderEntries(Folder()))
    if (entry.ends_with(".fbkz")) backup = (Folder() / entry).string();
  ASSERT_FALSE(backup.empty());
  // The restore writes beside the backup, under its name with .fdb in place of .fbkz.
  const std::string restored = fs::path(backup).replace_extension(".fdb").string();

  const auto first = Run([&] { app::RestoreFromShell(backup); });
  EXPECT_EQ(title_, "Log - " + backup);
  EXPECT_THAT(first, Contains("Restore complete!"));
  EXPECT_EQ(Rows(restored), OriginalRows());

  // The second restore targets the database the first one made, so the server refuses, the log
  // reports failure, and the restored rows stay as they were.
  const auto second = Run([&] { app::RestoreFromShell(backup); });
  EXPECT_THAT(second, Contains(HasSubstr("already exists")));
  EXPECT_THAT(second, Contains("Restore failed!"));
  EXPECT_THAT(second, Not(Contains("Restore complete!")));
  EXPECT_EQ(Rows(restored), OriginalRows());
}

}  // namespace
}  // namespace apptest

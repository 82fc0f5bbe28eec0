// The backup error notice: its text, one notice per task at a time, and the
// beep that every request sounds (read from a terminal, as a user hears it).
#include "app/notice/backup_error_notice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "app/common/app_globals.h"
#include "platform/message_box.h"
#include "tests/support/child_process.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scratch_folder.h"

namespace {

using testsupport::ChildProcess;

// Task names are lock names shared by every process of the user: keep them
// apart from other test runs.
std::string Unique(const std::string& name) { return name + " " + std::to_string(::getpid()); }

// A terminal for a child's standard error.
class Terminal {
 public:
  Terminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("no pty");
  }
  ~Terminal() {
    ::close(master_);
    ::close(slave_);
  }
  int Slave() const { return slave_; }
  // Waits for one byte written to the terminal (a generous bound only keeps a
  // broken program from hanging the test) and returns it, or 0 when none came.
  char NextByte() const {
    pollfd wait = {master_, POLLIN, 0};
    if (::poll(&wait, 1, 30000) != 1) return 0;
    char byte = 0;
    return ::read(master_, &byte, 1) == 1 ? byte : 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

class BackupErrorNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    app::IniFileName = (scratch_.Path() / "vardeck.ini").string();
    std::ofstream(app::IniFileName) << "[" << task_ << "]\nLocation=/srv/backups/sales\nDB=db.example:/data/SALES.FDB\n";
  }
  void TearDown() override {
    platform::SetMessageBoxPresenter({});
    app::IniFileName.clear();
  }

  // Runs the notice in another process whose standard error is a terminal;
  // returns what it drew and the byte it wrote to the terminal.
  std::pair<std::string, char> NoticeInAnotherProcess(const std::string& task,
                                                      const std::string& settings = app::IniFileName) {
    Terminal terminal;
    ChildProcess probe({VARDECK_NOTICE_PROBE, settings, task}, terminal.Slave());
    std::string drawn = probe.ReadAll();
    probe.Wait();
    return {drawn, terminal.NextByte()};
  }

  testsupport::ScratchFolder scratch_;
  std::string task_ = Unique("Sales nightly");
};

TEST_F(BackupErrorNotice, NamesTimeDatabaseAndRepository) {
  testsupport::MessageBoxRecorder recorder;
  app::ShowBackupErrorNotice(task_);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  const std::string& text = recorder.boxes[0].text;
  EXPECT_EQ(recorder.boxes[0].caption, "Database backup");
  EXPECT_EQ(recorder.boxes[0].flags, 0x00200030u);
  std::smatch time;
  ASSERT_TRUE(std::regex_match(text, time,
                               std::regex("There was a problem while creating a backup!\r\n"
                                          "Time: ([^\r\n]+)\r\n"
                                          "Database: db\\.example:/data/SALES\\.FDB\r\n"
                                          "\r\n"
                                          "For more info examine the backup log in /srv/backups/sales")))
      << text;
  // In the C locale of the tests: short date, a blank, long time.
  EXPECT_TRUE(std::regex_match(time[1].str(), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << time[1];
}

// A run that could not write its backup log hands the reason on, and the
// notice gives it below the repository it points to.
TEST_F(BackupErrorNotice, SaysWhyTheLogCouldNotBeWritten) {
  testsupport::MessageBoxRecorder recorder;
  const std::string problem = "Cannot write file \"/srv/backups/sales/vardeck.log\". No space left on device";
  app::ShowBackupErrorNotice(task_, problem);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  const std::string& text = recorder.boxes[0].text;
  const std::string ending = "For more info examine the backup log in /srv/backups/sales\r\n\r\n" + problem;
  ASSERT_GE(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
}

TEST_F(BackupErrorNotice, SecondNoticeWhileTheFirstIsOpenOnlyBeeps) {
  std::promise<void> shown, closed;
  std::shared_future<void> close_now = closed.get_future().share();
  platform::SetMessageBoxPresenter([&](const std::string&, const std::string&, uint32_t) {
    shown.set_value();
    close_now.wait();
    return platform::IDOK;
  });
  std::thread first([&] { app::ShowBackupErrorNotice(task_); });
  ASSERT_EQ(shown.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  auto [drawn, beep] = NoticeInAnotherProcess(task_);
  EXPECT_EQ(drawn, "") << "a second notice was shown";
  EXPECT_EQ(beep, '\a');
  std::string shouted = task_;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(NoticeInAnotherProcess(shouted).first, "") << "the task's name in other letters is the same task";
  // A task of the same name in another installation is another task.
  const std::filesystem::path other = scratch_.Path() / "other";
  std::filesystem::create_directory(other);
  std::ofstream((other / "vardeck.ini").string()) << "[" << task_ << "]\nLocation=/srv/other\nDB=x\n";
  EXPECT_EQ(NoticeInAnotherProcess(task_, (other / "vardeck.ini").string()).first, "box Database backup\n");

  closed.set_value();
  first.join();
  auto [drawn_after, beep_after] = NoticeInAnotherProcess(task_);
  EXPECT_EQ(drawn_after, "box Database backup\n") << "closing the first notice did not free the task";
  EXPECT_EQ(beep_after, '\a');
}

TEST_F(BackupErrorNotice, TaskWithoutSectionBeepsAndSaysSo) {
  std::ofstream(app::IniFileName) << "[" << task_ << "]\n[Other]\nDB=x\n";
  for (const std::string& task : {task_, Unique("no such task")}) {
    auto [drawn, beep] = NoticeInAnotherProcess(task);
    EXPECT_EQ(drawn, "error Cannot show the backup error of backup task \"" + task + "\": the settings file \"" +
                         app::IniFileName + "\" has no such task.\n");
    EXPECT_EQ(beep, '\a');
  }
}

}  // namespace

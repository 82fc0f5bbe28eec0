#pragma once
// What the backup and restore run tests share: a scratch folder holding a
// database with known rows on the local server, the settings file, a stand-in
// for the program that records the notice process, repositories the server
// can write to, and a log callback that records every call.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/common/log_event.h"
#include "app/tasks/task_settings.h"
#include "tests/app/support/notice_recorder.h"
#include "tests/support/scratch_folder.h"

namespace apptest {

// One call of the log callback.
struct LogCall {
  std::string text;
  bool batched;
  bool new_line;
  bool operator==(const LogCall&) const = default;
};

// A log callback that records its calls and answers with `answer` (true,
// that is go on, when unset). Safe to call from the run's thread.
class LogRecorder {
 public:
  std::function<bool(const LogCall&)> answer;

  app::TLogEvent Callback();
  std::vector<LogCall> Calls() const;
  // The texts of the calls that start a new line.
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LogCall> calls_;
};

class RunFixture : public ::testing::Test {
 protected:
  RunFixture();
  ~RunFixture() override;

  const std::filesystem::path& Folder() const { return folder_.Path(); }
  // The database on the local server, holding the rows of OriginalRows().
  const std::string& Database() const { return database_; }
  const NoticeRecorder& Notice() const { return notice_; }

  // A new repository folder below the scratch folder that the server may
  // write: open to all and sticky (1777), as a run accepts.
  std::string Repository(const std::string& name) const;
  // A task for the database on the local server, backed up into location.
  // Its name is `name` made unique to this test, since task locks are shared
  // by every process of the user.
  app::TBackupTaskSettings Task(const std::string& name, const std::string& location) const;
  // Writes every key of the task into its section of the settings file.
  static void SaveTask(const app::TBackupTaskSettings& task);

  // Adds `rows` rows of 8000 random bytes each to the database: about 2 MB
  // of backup for 250 rows, which neither compresses nor restores smaller.
  static void AddRandomRows(const std::string& database, int rows);
  // Waits, when needed, until the current minute has at least 15 seconds
  // left, so that runs started now name their files in the same minute.
  static void WaitForRoomInTheMinute();

  static const std::string& OriginalRows();
  // The rows of the test table of a database, as isql prints them.
  static std::string Rows(const std::string& database);

 private:
  testsupport::ScratchFolder folder_;
  std::string database_;
  NoticeRecorder notice_;
};

// Runs the task as the command line does; the message of what the run
// raised, empty when it raised nothing.
std::string ErrorOfRun(const std::string& task_name);

// The length of the data of a backup of the fixture's database: up to the
// end mark after its last record, the primary key's column ID. The server
// fills the rest of the backup's last block with whatever its buffer held,
// which a restore never reads.
std::size_t BackupDataEnd(const std::string& backup);

std::string ReadFile(const std::filesystem::path& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace apptest

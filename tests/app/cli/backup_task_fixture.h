#pragma once
// The test peers of backup tasks that the installed program runs from the
// command line against the local database server: one installed program, one
// database and any number of tasks on it, each with a repository of its own
// unless a test makes two share one.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/app/support/installed_program.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {

inline constexpr char kStarting[] = "-------------Backup starting-------------\r\n";
inline constexpr char kComplete[] = "-------------Backup complete-------------\r\n";
inline constexpr char kFailed[] = "--------------BACKUP FAILED!-------------\r\n";

struct Task {
  std::string name;
  std::filesystem::path repository;
  std::string password = kPassword;
  std::string server = kServerHost;
  bool restore_test = false;
  bool archive = false;
  std::string mail_server;
};

// The names of the entries of a folder.
std::set<std::string> FileNames(const std::filesystem::path& folder);

// Creates the folder, open to every user (the server writes into it) and
// sticky, as a run requires of a folder that others may write.
std::filesystem::path OpenFolder(const std::filesystem::path& path);

// Task names carry the scratch folder's name: the per-task lock is known to
// every process of the user, also to other tests running at the same time.
class BackupTaskTest : public ::testing::Test {
 protected:
  // Creates the database with one customer, "Ada", on the build's server.
  void SetUp() override;
  // Creates the database with one customer, "Ada", on the server host names.
  void CreateDatabase(const std::string& host);

  Task NewTask(const std::string& name);
  void WriteTasks(const std::vector<Task>& tasks);
  // One task per case of a table, named after the case and doing its test
  // restore and compression, written to the settings file.
  template <typename Cases>
  std::vector<Task> WriteTaskPerCase(const Cases& cases) {
    std::vector<Task> tasks;
    for (const auto& c : cases) {
      tasks.push_back(NewTask(c.name));
      tasks.back().restore_test = c.restore_test;
      tasks.back().archive = c.archive;
    }
    WriteTasks(tasks);
    return tasks;
  }
  std::string LastBackup(const Task& task) const;
  // The summary a healthy run appends to the backup log, with the date and
  // time of the backup file's name.
  std::string HealthySummary(const std::string& backup_file_name) const;

  ScratchFolder scratch_;
  InstalledProgram program_{scratch_.Path()};
  std::filesystem::path database_ = scratch_.Path() / "sales.fdb";
};

}  // namespace testsupport

/*
 * Helpers and the BackupTaskTest fixture, built around one settings file. SetUp stops the test
 * unless the server answers, then creates the database. NewTask gives each task its own open
 * repository folder. WriteTasks replaces the whole file with all given tasks at once. LastBackup
 * and HealthySummary read back, or build, what a run should leave.
 */
#include "tests/app/cli/backup_task_fixture.h"

#include <regex>

#include "app/tasks/password_cipher.h"

namespace testsupport {

namespace fs = std::filesystem;

std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

fs::path OpenFolder(const fs::path& path) {
  fs::create_directories(path);
  // Every permission plus the sticky bit, the mode /tmp has.
  fs::permissions(path, fs::perms::all | fs::perms::sticky_bit);
  return path;
}

void BackupTaskTest::SetUp() {
  ASSERT_TRUE(FirebirdServerAnswers());
  CreateDatabase(kServerHost);
}

void BackupTaskTest::CreateDatabase(const std::string& host) {
  RunIsql(CreateDatabaseStatement(database_.string(), host) +
          "CREATE TABLE CUSTOMER (ID INTEGER NOT NULL, NAME VARCHAR(20));\n"
          "INSERT INTO CUSTOMER VALUES (1, 'Ada');\n");
}

Task BackupTaskTest::NewTask(const std::string& name) {
  Task task;
  task.name = name + " " + scratch_.Path().filename().string();
  task.repository = OpenFolder(scratch_.Path() / ("repository " + name));
  return task;
}

void BackupTaskTest::WriteTasks(const std::vector<Task>& tasks) {
  std::string ini;
  for (const Task& task : tasks) {
    // One section per task; DoSendMail is 1 only when a mail server is set, and the password goes
    // in encrypted.
    ini += "[" + task.name + "]\nUser=" + kUser + "\nPass=" + app::EncryptPassword(task.password) +
           "\nServer=" + task.server + "\nLocation=" + task.repository.string() +
           "\nAddress=ops@example.test\nMailServer=" + task.mail_server +
           "\nSender=Backups <backups@example.test>\nDB=" + database_.string() +
           "\nDoSendMail=" + (task.mail_server.empty() ? "0" : "1") +
           "\nRestoreTest=" + (task.restore_test ? "1" : "0") +
           "\nDoArchive=" + (task.archive ? "1" : "0") + "\n";
  }
  WriteFile(program_.IniFile(), ini);
}

std::string BackupTaskTest::LastBackup(const Task& task) const {
  std::string ini = ReadFile(program_.IniFile());
  size_t section = ini.find("[" + task.name + "]");
  size_t key = ini.find("LastBackup=", section);
  size_t next = ini.find("\n[", section + 1);
  // A key found past the start of the next section belongs to a later task, so this task has none;
  // with no later section, next is npos and any key after the section qualifies.
  if (section == std::string::npos || key == std::string::npos || key > next) return {};
  // 11 is the length of "LastBackup="; the value runs to the end of its line, or to the end of the
  // file when no newline follows.
  return ini.substr(key + 11, ini.find('\n', key) - key - 11);
}

std::string BackupTaskTest::HealthySummary(const std::string& backup_file_name) const {
  std::smatch stamp;
  // Group 1 takes the three dot-separated digit pairs and group 2 the four digits before the first
  // underscore; without a match both groups are empty.
  std::regex_search(backup_file_name, stamp, std::regex(R"(^(\d\d\.\d\d\.\d\d)_(\d{4})_)"));
  return "\r\nBackup of " + database_.string() + " on " + stamp[1].str() + " at " + stamp[2].str() + "\r\n" +
         kStarting + kComplete + "\r\n";
}

}  // namespace testsupport

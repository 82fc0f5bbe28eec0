/*
 * Sets up what every backup run test shares. The constructor points the program's settings file
 * and program path at a fresh scratch folder, clears the three Skip flags and creates a database
 * of three known rows through isql. The task, repository and settings helpers then build on that
 * folder and that database. LogRecorder stores each log callback call under a mutex, so a run on
 * another thread can report while the test reads the calls back. Static helpers grow or read a
 * database through isql, and the free functions read files, list folders, run a task while
 * capturing what it raises, and find where a backup's data ends.
 */
#include "tests/app/runs/backup_run_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/common/app_globals.h"
#include "app/runs/backup_run.h"
#include "app/runs/skip_flags.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace apptest {

namespace fs = std::filesystem;

// The returned callback captures this, so the recorder must outlive every run it is handed to.
// Each call is stored before answer is consulted, so a call that the answer refuses is still
// recorded.
app::TLogEvent LogRecorder::Callback() {
  return [this](const std::string& text, bool batched, bool new_line) {
    LogCall call{text, batched, new_line};
    {
      // The lock covers only the push. The answer runs after the lock is released, so an answer
      // that reads Calls() or Lines(), or starts another run, cannot block on this mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(call);
    }
    // With no answer set, every call gets true, so the run is never asked to stop.
    return answer ? answer(call) : true;
  };
}

// Returns a copy taken under the lock, so a caller can walk it while a run on another thread keeps
// appending.
std::vector<LogCall> LogRecorder::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::string> LogRecorder::Lines() const {
  std::vector<std::string> lines;
  // Calls with new_line false are left out, such as the in-place "100%" progress of a compressed
  // run, which only Calls() shows.
  for (const LogCall& call : Calls())
    if (call.new_line) lines.push_back(call.text);
  return lines;
}

RunFixture::RunFixture()
    : database_((folder_.Path() / "sales.fdb").string()), notice_(folder_.Path()) {
  // These are process-wide globals. Each fixture points them at its own scratch folder, so every
  // settings read or write in the test goes to this folder's file.
  app::IniFileName = (folder_.Path() / "vardeck.ini").string();
  // Runs that start the notice process launch what this path names, which lets the recorder tell
  // whether the notice started and with which arguments.
  app::ProgramPath = notice_.ScriptPath();
  // The flags are globals that a run clears when it ends. Resetting them here means a flag left
  // set by an earlier test cannot withdraw anything from this one.
  app::SkipRestoreTest = false;
  app::SkipMail = false;
  app::SkipLogFile = false;
  // Pages of 8192 bytes: neither the server's default nor the restore run's.
  std::string create = testsupport::CreateDatabaseStatement(database_);
  // The clause goes just before the last ';', inside the CREATE DATABASE statement. For example,
  // "CREATE DATABASE '...';" becomes "CREATE DATABASE '...' PAGE_SIZE 8192;". If the statement
  // held no ';', rfind would give npos and insert would throw std::out_of_range.
  create.insert(create.rfind(';'), " PAGE_SIZE 8192");
  // The table is committed before the inserts, so ORDERS exists when they run. The three rows are
  // the ones OriginalRows() lists, in the ID|ITEM form that Rows() prints.
  testsupport::RunIsql(create +
                       "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, ITEM VARCHAR(40));\n"
                       "COMMIT;\n"
                       "INSERT INTO ORDERS VALUES (1, 'anchor chain');\n"
                       "INSERT INTO ORDERS VALUES (2, 'deck brush');\n"
                       "INSERT INTO ORDERS VALUES (3, 'tar pot');\n");
}

RunFixture::~RunFixture() = default;

std::string RunFixture::Repository(const std::string& name) const {
  fs::path path = folder_.Path() / name;
  // create_directories does nothing for a folder that already exists. Asking twice for one name
  // therefore returns the same folder, with its permissions set again.
  fs::create_directories(path);
  // perms::all gives 0777 and the sticky bit makes it 1777: anyone may create files, but only a
  // file's owner may remove or rename it.
  fs::permissions(path, fs::perms::all | fs::perms::sticky_bit);
  return path.string();
}

app::TBackupTaskSettings RunFixture::Task(const std::string& name, const std::string& location) const {
  app::TBackupTaskSettings task;
  // For the name "repo" in a scratch folder named f, the result is "repo in f". Tests that then
  // overwrite TaskName, for example with "Shellcmd" or an empty string, lose that uniqueness on
  // purpose.
  task.TaskName = name + " in " + folder_.Path().filename().string();
  task.User = testsupport::kUser;
  task.Pass = testsupport::kPassword;
  task.Server = testsupport::kServerHost;
  task.Location = location;
  // DB is a path on the local server's host. Tests that back up another database overwrite it
  // after calling Task().
  task.DB = database_;
  return task;
}

void RunFixture::SaveTask(const app::TBackupTaskSettings& task) {
  // The task name is the section name. LastBackup is not among the keys written here: the run
  // writes it, and the tests read it back with ReadIniString.
  const std::string& section = task.TaskName;
  app::WriteIniString(section, "User", task.User);
  // Both passwords are stored through EncryptPassword. A run that reads the section must therefore
  // decrypt them to get back the value set on the task, including the "wrong" password of the
  // failing cases.
  app::WriteIniString(section, "Pass", app::EncryptPassword(task.Pass));
  app::WriteIniString(section, "Server", task.Server);
  app::WriteIniString(section, "Location", task.Location);
  app::WriteIniString(section, "Address", task.Address);
  app::WriteIniString(section, "MailServer", task.MailServer);
  app::WriteIniString(section, "DB", task.DB);
  // The flags go through WriteIniBool, so they are stored in the form the settings reader expects
  // for booleans.
  app::WriteIniBool(section, "DoSendMail", task.DoSendMail);
  app::WriteIniBool(section, "RestoreTest", task.RestoreTest);
  app::WriteIniBool(section, "DoArchive", task.DoArchive);
  app::WriteIniString(section, "Sender", task.Sender);
  app::WriteIniString(section, "MailUser", task.MailUser);
  app::WriteIniString(section, "MailPass", app::EncryptPassword(task.MailPass));
}

// The random bytes come from this process through an external table that
// the server reads: GEN_UUID opens the server's /dev/urandom for every 16
// bytes, and under that load the server (3.0.11) at times fails a statement
// with "operating system directive close failed" (Bad file descriptor).
void RunFixture::AddRandomRows(const std::string& database, int rows) {
  // Each row fills the 8000-byte column exactly, so the file holds rows back to back with no
  // separators. For example, 250 rows make a file of 2,000,000 bytes.
  constexpr std::size_t kRowSize = 8000;
  // The bytes file lives in a scratch folder of its own, which goes when this function returns,
  // after the external table has been dropped.
  const testsupport::ScratchFolder source;
  const fs::path bytes = source.Path() / "bulk.bin";
  {
    // With 8 bits, each call of the engine yields one random byte. Seeding from random_device
    // gives each call of this function different bytes, so the data does not compress.
    std::independent_bits_engine<std::mt19937_64, 8, unsigned> random(std::random_device{}());
    std::string row(kRowSize, '\0');
    // The stream is closed by the end of this block, so the file is complete on disk before the
    // server reads it.
    std::ofstream out(bytes, std::ios::binary);
    for (int i = 0; i < rows; ++i) {
      std::generate(row.begin(), row.end(), [&] { return static_cast<char>(random()); });
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
  // The server's process, not this one, opens the external file, so the file is made readable to
  // group and others.
  fs::permissions(bytes, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  // A CHAR(8000) external column maps each run of 8000 bytes in the file to one row. INSERT ...
  // SELECT copies them into BULK, and the external table is dropped only after that copy is
  // committed.
  testsupport::RunIsql(testsupport::ConnectStatement(database) +
                       "CREATE TABLE BULK (DATA VARCHAR(8000) CHARACTER SET OCTETS);\n"
                       "CREATE TABLE BULK_SOURCE EXTERNAL FILE '" + bytes.string() +
                       "' (DATA CHAR(8000) CHARACTER SET OCTETS);\n"
                       "COMMIT;\n"
                       "INSERT INTO BULK SELECT DATA FROM BULK_SOURCE;\n"
                       "COMMIT;\n"
                       "DROP TABLE BULK_SOURCE;\n"
                       "COMMIT;\n");
}

void RunFixture::WaitForRoomInTheMinute() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Past second 45 it sleeps into second 1 of the next minute; at second 50, for example, it
  // sleeps 61 - 50 = 11 seconds. At second 45 or earlier, 15 seconds or more remain and it returns
  // at once.
  if (local.tm_sec > 45) std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
}

const std::string& RunFixture::OriginalRows() {
  // These are the constructor's three INSERTs, written the way Rows() returns them: ID|ITEM, one
  // per line, in ID order.
  static const std::string rows = "1|anchor chain\n2|deck brush\n3|tar pot\n";
  return rows;
}

std::string RunFixture::Rows(const std::string& database) {
  std::string output = testsupport::RunIsql(
      testsupport::ConnectStatement(database) +
      "SET HEADING OFF;\nSELECT ID || '|' || ITEM FROM ORDERS ORDER BY ID;\n");
  std::istringstream lines(output);
  std::string rows;
  for (std::string line; std::getline(lines, line);) {
    // isql pads values to the column width, so trailing blanks and carriage returns are cut. On an
    // all-blank line, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole line is
    // erased; the empty check then drops it.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty()) rows += line + "\n";
  }
  return rows;
}

// Only std::exception is caught. Anything else the run throws leaves the test.
std::string ErrorOfRun(const std::string& task_name) {
  try {
    app::RunBackupTask(task_name);
  } catch (const std::exception& raised) {
    return raised.what();
  }
  // An empty result means the run returned normally. Tests compare it with "" or with the exact
  // message they expect.
  return {};
}

std::size_t BackupDataEnd(const std::string& backup) {
  // The column's name, the end of its attributes and the end mark.
  static const std::string kLastRecordEnd("\x02\x02ID\x00\n", 6);
  // The mark is built with an explicit length, so its embedded zero byte stays part of it. rfind
  // takes the last occurrence, so earlier bytes that happen to match do not count.
  const std::size_t end = backup.rfind(kLastRecordEnd);
  // Without the mark, the whole backup counts as data. Otherwise the data ends just past the mark,
  // and anything after it is block fill.
  return end == std::string::npos ? backup.size() : end + kLastRecordEnd.size();
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the "\r\n" endings byte for byte, which the log and mail comparisons depend
  // on. If the file cannot be opened, nothing is streamed and the result is empty.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  // directory_iterator throws for a missing folder, and its order is unspecified, hence the sort.
  // Backup names start with digits, so they sort before "vardeck.log", which the tests rely on
  // when they index entries.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace apptest

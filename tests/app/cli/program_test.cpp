// The installed program end to end: a copy of vardeck in a folder of its own
// with its settings file beside it, run as the task scheduler or an
// administrator would run it. Message boxes show on standard error as
// "caption: text".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/tasks/password_cipher.h"
#include "tests/app/support/installed_program.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string Box(const std::string& text) { return ConsoleBox("Vardeck", text); }

ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

const std::string kUsage =
    "Valid parametes are:\r\n"
    "\r\n"
    "[task_name] - executes the named backup task\r\n"
    "/CREATESCHEDULE [task_name] - creates scheduled task with default trigger\r\n"
    "/CREATESCHEDULE2 [task_name] - creates scheduled task with relaxed trigger\r\n"
    "/DELETESCHEDULE [task_name] - deletes scheduled task\r\n"
    "/SHOWSCHEDULE [task_name] - displays scheduled task\r\n"
    "/EXPLORER [REG|REMOVE] - adds or removes explorer file type association\r\n"
    "/BACKUP [file_name] - creates backup of given database file\r\n"
    "/RESTORE [file_name] - restores the given database backup file";

class ProgramTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  InstalledProgram program_{scratch_.Path()};
};

TEST_F(ProgramTest, HelpAnywhereShowsTheUsageTextAndRunsNoCommand) {
  const std::string settings = "[Nightly]\nMailPass=kept\n[IniWriteTest]\nUser=SYSDBA\n";
  WriteFile(program_.IniFile(), settings);
  const std::vector<std::vector<std::string>> command_lines = {
      {"/?"},
      {"-help"},
      {"/HeLp"},
      {"Nightly", "/HELP"},
      {"/MAILPASSWORD", "Nightly", "-?"},
      {"/MAILPASSWORD", "Nightly", "new", "/elevated", "/help"},
  };
  for (const auto& arguments : command_lines) {
    ProgramResult result = program_.Run(arguments);
    EXPECT_EQ(result.err, Box(kUsage)) << arguments[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 0);
  }
  EXPECT_EQ(ReadFile(program_.IniFile()), settings) << "the start-up's write test changes no task";
}

TEST_F(ProgramTest, WithoutACommandItIsWindowModeWhichWithoutADisplaySaysSo) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"/elevated"}, {"-ELEVATED"}}) {
    ProgramResult result = program_.Run(arguments);
    EXPECT_EQ(result.err, "Vardeck: the main window needs a display; none answers (DISPLAY is unset or unreachable)\n");
    EXPECT_EQ(result.exit_code, 0);
  }
  // A display that does not answer is no display: Qt is never asked to reach it.
  ProgramResult unreachable = program_.Run({}, {.environment = {{"DISPLAY", ":97"}}});
  EXPECT_EQ(unreachable.err, "Vardeck: the main window needs a display; none answers (DISPLAY is unset or unreachable)\n");
  EXPECT_EQ(unreachable.exit_code, 0);
}

TEST_F(ProgramTest, MailPasswordStoresTheEncipheredPasswordOrClearsIt) {
  WriteFile(program_.IniFile(), "[Nightly]\nUser=SYSDBA\nMailPass=old\nDB=/data/a.fdb\n");

  ProgramResult stored = program_.Run({"/MAILPASSWORD", "Nightly", "s3cret pass"});
  EXPECT_EQ(stored.err, "");
  EXPECT_EQ(stored.exit_code, 0);
  std::string ini = ReadFile(program_.IniFile());
  EXPECT_NE(ini.find("MailPass=" + app::EncryptPassword("s3cret pass")), std::string::npos) << ini;
  EXPECT_NE(ini.find("User=SYSDBA"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DB=/data/a.fdb"), std::string::npos) << ini;

  EXPECT_EQ(program_.Run({"-mailpassword", "Nightly"}).exit_code, 0);
  ini = ReadFile(program_.IniFile());
  EXPECT_NE(ini.find("MailPass=\n"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("MailPass=" + app::EncryptPassword("s3cret pass")), std::string::npos);

  EXPECT_EQ(program_.Run({"/MAILPASSWORD", "Nightly", "x", "/elevated"}).exit_code, 0);
  ini = ReadFile(program_.IniFile());
  EXPECT_NE(ini.find("MailPass=" + app::EncryptPassword("x")), std::string::npos) << ini;
}

// Every process's command line, joined.
std::string AllCommandLines() {
  std::string lines;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) lines += ReadFile(entry.path() / "cmdline") + "\n";
  }
  return lines;
}

// "-" in place of the password reads it from standard input, one line
// without its line end, so that no command line ever shows it; an input that
// ends before a line changes nothing.
TEST_F(ProgramTest, MailPasswordFromStandardInputNeverShowsOnACommandLine) {
  const std::string password = "piped s3cret " + scratch_.Path().filename().string();
  struct Case {
    std::string input;
    std::string stored;
    std::string err;
  } cases[] = {
      {password + "\r\nsecond line\n", app::EncryptPassword(password), ""},
      {password, app::EncryptPassword(password), ""},
      {"\n", "", ""},
      {"", "old", Box("No mail password was given on standard input.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    WriteFile(program_.IniFile(), "[Nightly]\nUser=SYSDBA\nMailPass=old\n");
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    bool shown = false;
    const ProgramResult result =
        program_.Run({"/MAILPASSWORD", "Nightly", "-"},
                     {.while_running =
                          [&](pid_t) {
                            // The program waits for its input meanwhile.
                            for (int look = 0; look < 50 && !shown; ++look) {
                              shown = AllCommandLines().find(password) != std::string::npos;
                              std::this_thread::sleep_for(std::chrono::milliseconds(2));
                            }
                            if (!c.input.empty() && ::write(pipe[1], c.input.data(), c.input.size()) < 0) shown = true;
                            ::close(pipe[1]);
                          },
                      .input = pipe[0]});
    ::close(pipe[0]);
    EXPECT_FALSE(shown) << "a command line showed the password";
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 0);
    const std::string ini = ReadFile(program_.IniFile());
    EXPECT_NE(ini.find("MailPass=" + c.stored + "\n"), std::string::npos) << ini;
  }
}

TEST_F(ProgramTest, CommandSwitchesCountInAnyCaseInParameter1) {
  const std::string task = "Nightly " + scratch_.Path().filename().string();
  WriteFile(program_.IniFile(), "[" + task + "]\nLocation=/backups\nDB=/data/sales.fdb\n");

  ProgramResult notice = program_.Run({"-error", task});
  EXPECT_TRUE(std::regex_match(
      notice.err,
      std::regex("Database backup: There was a problem while creating a backup!\r\nTime: [^\r\n]+\r\n"
                 "Database: /data/sales.fdb\r\n\r\nFor more info examine the backup log in /backups\n")))
      << notice.err;
  EXPECT_EQ(notice.exit_code, 0);

  ProgramResult mail_test = program_.Run({"/mailtest", "No such task"});
  EXPECT_EQ(mail_test.err,
            ConsoleBox("Test e-mail", "Failed to send test message!\r\nMail settings not found!"));
  EXPECT_EQ(mail_test.exit_code, 0);
}

TEST_F(ProgramTest, MailPasswordAloneIsNoCommand) {
  ProgramResult result = program_.Run({"/MAILPASSWORD"});
  EXPECT_EQ(result.err, Box("Cannot run backup task \"/MAILPASSWORD\": the settings file \"" +
                            program_.IniFile().string() + "\" has no such task."));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadFile(program_.IniFile()).find("MailPass"), std::string::npos);
}

// The settings folder belongs to root and is open to reading only; the
// program runs as "nobody", for whom permissions apply.
fs::path ReadOnlyFolder(const fs::path& path) {
  fs::create_directory(path);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return path;
}

// Run options whose PATH finds first a stand-in pkexec, in scratch/bin, that
// records its arguments in `record`.
RunOptions WithRecordingPkexec(const fs::path& scratch, const fs::path& record) {
  const fs::path bin = scratch / "bin";
  WriteArgumentRecorder(bin / "pkexec", record);
  RunOptions options;
  options.environment["PATH"] = bin.string() + ":/usr/bin:/bin";
  return options;
}

class ReadOnlyInstallationTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  fs::path folder_ = ReadOnlyFolder(scratch_.Path() / "installed copy");
  InstalledProgram program_{folder_};
};

TEST_F(ReadOnlyInstallationTest, WithoutPkexecTheRestartSaysWhyOnStandardErrorAndRunsNoCommand) {
  RunOptions options;
  options.user = kNobody;
  options.environment["PATH"] = (scratch_.Path() / "empty").string();
  options.environment["DISPLAY"] = ":97";  // a session whose display nobody serves here
  ProgramResult result = program_.Run({"/?"}, options);
  EXPECT_EQ(result.err, "Vardeck: Unable to write to " + program_.IniFile().string() +
                            ": Permission denied\nVardeck: cannot start " + program_.Program().string() +
                            " with administrator rights: pkexec is not installed\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(fs::exists(program_.IniFile()));
}

TEST_F(ReadOnlyInstallationTest, RestartGoesThroughPkexecWithTheSameArgumentsAndElevated) {
  fs::path record = scratch_.Path() / "pkexec-arguments";
  RunOptions options = WithRecordingPkexec(scratch_.Path(), record);
  options.user = kNobody;
  options.environment["DISPLAY"] = ":97";  // a session whose display nobody serves here

  ProgramResult result = program_.Run({"/MAILPASSWORD", "my task", "two words", "\"q\""}, options);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  // pkexec clears the environment: env hands the copy the display again.
  std::string recorded = ReadFile(record);
  EXPECT_TRUE(recorded.starts_with("/usr/bin/env\n")) << recorded;
  EXPECT_NE(recorded.find("\nDISPLAY=:97\n"), std::string::npos) << recorded;
  EXPECT_TRUE(recorded.ends_with("\n" + program_.Program().string() +
                                 "\n/MAILPASSWORD\nmy task\ntwo words\n\"q\"\n/elevated\n"))
      << recorded;
}

TEST_F(ReadOnlyInstallationTest, WithoutADesktopSessionTheRestartSaysSo) {
  fs::path record = scratch_.Path() / "pkexec-arguments";
  RunOptions options = WithRecordingPkexec(scratch_.Path(), record);
  options.user = kNobody;

  ProgramResult result = program_.Run({"Nightly"}, options);
  EXPECT_EQ(result.err, "Vardeck: Unable to write to " + program_.IniFile().string() +
                            ": Permission denied\nVardeck: cannot start " + program_.Program().string() +
                            " with administrator rights: no desktop session (neither DISPLAY "
                            "nor WAYLAND_DISPLAY is set)\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(ReadOnlyInstallationTest, TheElevatedCopyThatStillCannotWriteEndsWithTheErrorAndCode1) {
  RunOptions options;
  options.user = kNobody;
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"/elevated"}, {"/MAILPASSWORD", "T", "p", "/elevated"}}) {
    ProgramResult result = program_.Run(arguments, options);
    EXPECT_EQ(result.err, Box("Unable to write to " + program_.IniFile().string() + ": Permission denied"));
    EXPECT_EQ(result.exit_code, 1);
  }
}

// (A folder that others may write without the sticky bit refuses the file.)
TEST_F(ReadOnlyInstallationTest, AReadOnlySettingsFileInAWritableFolderCountsAsNotWritable) {
  fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
  WriteFile(program_.IniFile(), "[T]\nUser=SYSDBA\n");
  fs::permissions(program_.IniFile(), fs::perms::owner_read | fs::perms::group_read |
                                          fs::perms::others_read);
  RunOptions options;
  options.user = kNobody;
  ProgramResult result = program_.Run({"/MAILPASSWORD", "T", "p", "/elevated"}, options);
  EXPECT_EQ(result.err, Box("Unable to write to " + program_.IniFile().string() + ": Permission denied"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(ReadFile(program_.IniFile()), "[T]\nUser=SYSDBA\n");
}

// The file belongs to "nobody" in a folder that only root may write: no
// temporary file can go beside it, so the file itself is rewritten.
TEST_F(ReadOnlyInstallationTest, AWritableSettingsFileInAReadOnlyFolderIsWrittenInPlace) {
  WriteFile(program_.IniFile(), "[T]\nUser=SYSDBA\n");
  ASSERT_EQ(::chown(program_.IniFile().c_str(), kNobody, kNobody), 0);
  const ino_t inode = InodeOf(program_.IniFile());
  fs::path record = scratch_.Path() / "pkexec-arguments";
  RunOptions options = WithRecordingPkexec(scratch_.Path(), record);
  options.user = kNobody;
  options.environment["DISPLAY"] = ":97";  // a session whose display nobody serves here

  ProgramResult result = program_.Run({"/MAILPASSWORD", "T", "p"}, options);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(fs::exists(record)) << "pkexec was asked";
  EXPECT_EQ(ReadFile(program_.IniFile()), "[T]\nUser=SYSDBA\nMailPass=" + app::EncryptPassword("p") + "\n");
  EXPECT_EQ(InodeOf(program_.IniFile()), inode);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2) << "a file was left";
}

// Removes the immutable attribute again, so that the scratch folder can go.
class ImmutableFile {
 public:
  explicit ImmutableFile(const fs::path& path) : path_(path) { Chattr("+i"); }
  ~ImmutableFile() { Chattr("-i"); }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;

 private:
  void Chattr(const char* change) const {
    const std::string command = std::string("chattr ") + change + " '" + path_.string() + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  }
  fs::path path_;
};

// Administrator rights are no help to root: the run ends with the file's
// name and the system's reason, and pkexec is not asked.
TEST_F(ProgramTest, RootThatCannotWriteTheSettingsFileIsToldWhyWithoutPkexec) {
  fs::path record = scratch_.Path() / "pkexec-arguments";
  RunOptions options = WithRecordingPkexec(scratch_.Path(), record);
  options.environment["DISPLAY"] = ":97";  // a session whose display nobody serves here
  const std::string ini = program_.IniFile().string();
  {
    SCOPED_TRACE("a folder in the file's place");
    fs::create_directory(program_.IniFile());
    ProgramResult result = program_.Run({"/MAILPASSWORD", "T", "p"}, options);
    EXPECT_EQ(result.err, Box("Unable to write to " + ini + ": Is a directory"));
    EXPECT_EQ(result.exit_code, 1);
    fs::remove(program_.IniFile());
  }
  {
    SCOPED_TRACE("an immutable file");
    WriteFile(program_.IniFile(), "[T]\nUser=SYSDBA\n");
    ImmutableFile immutable(program_.IniFile());
    ProgramResult result = program_.Run({"/MAILPASSWORD", "T", "p"}, options);
    EXPECT_EQ(result.err, Box("Unable to write to " + ini + ": Operation not permitted"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(ReadFile(program_.IniFile()), "[T]\nUser=SYSDBA\n");
  }
  EXPECT_FALSE(fs::exists(record)) << "pkexec was asked";
}

// Ends the copy unless it has ended within a second of its start.
void EndUnlessEndedWithinASecond(pid_t copy) {
  for (int wait = 0; wait < 100; ++wait) {
    std::ifstream stat("/proc/" + std::to_string(copy) + "/stat");
    std::string id, name, state;
    stat >> id >> name >> state;
    if (state == "Z") return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(copy, SIGKILL);
}

// A settings file that no INI file can be (a named pipe, a link to /dev/zero,
// a file of 300 MB) ends the start at once with a box that names it and exit
// code 1, for root and for another user alike: no administrator rights could
// mend it, so pkexec is not asked.
TEST_F(ProgramTest, ASettingsFileThatNoIniFileCanBeEndsTheStartAtOnce) {
  const fs::path record = scratch_.Path() / "pkexec-arguments";
  const fs::path ini = program_.IniFile();
  const struct {
    const char* name;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, "it is not a regular file"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", ini); }, "it is not a regular file"},
      {"a file of 300 MB",
       [&] {
         WriteFile(ini, "[Nightly]\nDB=/data/sales.fdb\n");
         fs::resize_file(ini, 300u << 20);
       },
       "it is larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(kNobody)}) {
      SCOPED_TRACE(std::string(c.name) + (user ? " for nobody" : " for root"));
      c.make();
      RunOptions options = WithRecordingPkexec(scratch_.Path(), record);
      options.user = user;
      options.environment["DISPLAY"] = ":97";  // a session whose display nobody serves here
      options.while_running = EndUnlessEndedWithinASecond;
      ProgramResult result = program_.Run({"Nightly"}, options);
      EXPECT_EQ(result.err, Box("Cannot use the settings file \"" + ini.string() + "\": " + c.reason + "."));
      EXPECT_EQ(result.exit_code, 1);
      fs::remove(ini);
    }
  }
  EXPECT_FALSE(fs::exists(record)) << "pkexec was asked";
}

// A settings file that another user may change, itself or through its
// folder, is refused at every start, also root's, with the reason and the
// mend and exit code 1; nothing is written.
TEST_F(ProgramTest, ASettingsFileThatAnotherUserMayChangeIsRefusedWithTheMend) {
  const std::string settings = "[Nightly]\nMailPass=kept\n";
  const fs::path open_folder = scratch_.Path() / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);
  const InstalledProgram in_open_folder(open_folder);
  const std::string ini = program_.IniFile().string();
  const struct {
    const char* name;
    const InstalledProgram& program;
    std::function<void(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"a file others may write", program_, 
       [](const fs::path& file) { ASSERT_EQ(::chmod(file.c_str(), 0666), 0); },
       "unsafe file \"" + ini + "\": other users may write to it (mode 0666) and could change it. Mend it with chmod o-w \"" + ini + "\""},
      {"a file of another user", program_,
       [](const fs::path& file) {
         ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
       },
       "unsafe file \"" + ini + "\": it belongs to user \"nobody\", who could change it. Mend it with chown root \"" + ini + "\""},
      {"a folder others may write", in_open_folder, [](const fs::path&) {},
       "unsafe folder \"" + open_folder.string() + "\": other users may write to it (mode 0777) and could replace the settings file. Mend it with chmod o-w \"" +
           open_folder.string() + "\", or chmod +t \"" + open_folder.string() + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = c.program.IniFile();
    WriteFile(file, settings);
    c.make(file);
    ProgramResult result = c.program.Run({"/MAILPASSWORD", "Nightly", "new"});
    EXPECT_EQ(result.err, Box("Cannot use the settings file \"" + file.string() + "\": " + c.reason + "."));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(ReadFile(file), settings) << "the settings file was written";
    fs::remove(file);
  }
}

}  // namespace
}  // namespace testsupport

// The scheduling switches of the command line, end to end: the program is
// copied with its settings file into a folder of a throwaway user and run as
// that user, so that its crontab is the user's own. The crontab is compared
// whole after every command; the user's own lines stay as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/scheduler/cron_daemon.h"
#include "platform/scheduler/crontab_scheduler.h"
#include "platform/scheduler/run_program.h"
#include "platform/scheduler/work_item_editor.h"
#include "tests/app/support/installed_program.h"
#include "tests/app/support/work_item_blocks.h"
#include "tests/support/cron_job.h"
#include "tests/support/crontab_user.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::InstalledProgram;
using testsupport::ProgramResult;
using apptest::OurBlock;
using apptest::Today;
using ::testing::ElementsAre;

const std::string kOwnLines =
    "# my own jobs\n"
    "MAILTO=\"\"\n"
    "*/5 * * * * /usr/bin/true # keep me\n"
    "30 2 * * 0\t/bin/echo 100\\% %input\n"
    "# carriage return\r and back\bspace\n";

const std::string kSettings = "[Daily]\nDB=/data/employee.fdb\n[Weekly]\nDB=employee\n";

// A process named "cron", so that the program finds the cron daemon running
// and, not being root, need not start it. Ended at the end of the test.
class CronStandIn {
 public:
  explicit CronStandIn(const fs::path& folder) {
    const fs::path program = folder / "cron";
    fs::copy_file("/bin/sleep", program);
    std::string path = program.string();
    char seconds[] = "600";
    char* argv[] = {path.data(), seconds, nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      throw std::runtime_error("cannot start the stand-in of the cron daemon");
    }
    for (int wait = 0; wait < 250 && !platform::CronDaemonRunning(); ++wait) ::usleep(20000);
  }
  ~CronStandIn() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  CronStandIn(const CronStandIn&) = delete;
  CronStandIn& operator=(const CronStandIn&) = delete;

 private:
  pid_t pid_ = -1;
};

class ScheduleCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const passwd* account = ::getpwnam(user.Name().c_str());
    ASSERT_NE(account, nullptr);
    uid = account->pw_uid;
    fs::copy_file(program.Program(), scratch.Path() / "vardeck.built");
    std::ofstream(program.IniFile()) << kSettings;
    for (const fs::path& path : {folder, program.IniFile()}) {
      ASSERT_EQ(::chown(path.c_str(), account->pw_uid, account->pw_gid), 0) << path;
    }
    user.Install(kOwnLines);
  }

  static fs::path MakeFolder(const fs::path& folder) {
    fs::create_directory(folder);
    return folder;
  }

  // Puts another file in the program's place.
  void ReplaceProgram(const fs::path& from) const {
    fs::copy_file(from, program.Program(), fs::copy_options::overwrite_existing);
    fs::permissions(program.Program(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
  }

  std::string Folder() const { return folder.string() + "/"; }

  // Runs the program as the user, so that its crontab is the user's.
  ProgramResult Run(const std::vector<std::string>& arguments) const {
    testsupport::RunOptions options;
    options.user = uid;
    return program.Run(arguments, options);
  }

  // Runs the program and expects it to end quietly with exit code 0.
  void RunQuietly(const std::vector<std::string>& arguments) const {
    ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exit_code, 0) << arguments[0];
    EXPECT_EQ(result.out, "") << arguments[0];
    EXPECT_EQ(result.err, "") << arguments[0];
  }

  std::string EditorText(const std::string& item_name) const {
    std::ostringstream out;
    platform::EditWorkItem(platform::CrontabScheduler(user.Name()).Activate(item_name), out);
    return out.str();
  }

  testsupport::ScratchFolder scratch;
  testsupport::CrontabUser user;
  CronStandIn cron{scratch.Path()};
  fs::path folder = MakeFolder(scratch.Path() / "copy one");
  InstalledProgram program{folder};
  uid_t uid = 0;
};

TEST_F(ScheduleCommandTest, SwitchesCreateShowAndDeleteTheTasksJobs) {
  const std::string today = Today();
  const std::string daily = OurBlock(Folder(), "Daily", "/data/employee.fdb", false, today);
  const std::string weekly = OurBlock(Folder(), "Weekly", "employee", true, today);

  RunQuietly({"/CREATESCHEDULE", "Daily"});
  EXPECT_EQ(user.Crontab(), kOwnLines + daily);

  // An existing job, found in other letter case, stays as it is.
  RunQuietly({"-createschedule2", "DAILY"});
  RunQuietly({"/CreateSchedule", "daily"});
  EXPECT_EQ(user.Crontab(), kOwnLines + daily);

  RunQuietly({"/CREATESCHEDULE2", "Weekly"});
  EXPECT_EQ(user.Crontab(), kOwnLines + daily + weekly);

  ProgramResult shown = Run({"/SHOWSCHEDULE", "daily"});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.out, EditorText("Vardeck - Daily.job"));
  EXPECT_EQ(shown.err, "");

  ProgramResult missing = Run({"/SHOWSCHEDULE", "Nightly"});
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Vardeck: Failed to find task: Nightly\n");

  RunQuietly({"/DELETESCHEDULE", "WEEKLY"});
  EXPECT_EQ(user.Crontab(), kOwnLines + daily);
  // A task without a job: nothing to delete, nothing to say.
  RunQuietly({"/DELETESCHEDULE", "Weekly"});
  EXPECT_EQ(user.Crontab(), kOwnLines + daily);
  RunQuietly({"-deleteschedule", "Daily"});
  EXPECT_EQ(user.Crontab(), kOwnLines);
}

TEST_F(ScheduleCommandTest, AJobOfAnotherCopyIsTheTasksAndCreationLeavesItAlone) {
  const std::string otherCopy = apptest::HandMadeBlock("nightly.job", "/srv/other copy/", "vardeck", "DAILY");
  const std::string otherProgram = apptest::HandMadeBlock("Vardeck - Weekly.job", "/usr/bin/", "other", "Weekly");
  user.Install(kOwnLines + otherCopy + otherProgram);

  RunQuietly({"/CREATESCHEDULE", "daily"});
  EXPECT_EQ(user.Crontab(), kOwnLines + otherCopy + otherProgram);

  // Without a terminal the question goes to standard error and is answered
  // with Cancel: no editor, and the job stays as it is.
  ProgramResult asked = Run({"/SHOWSCHEDULE", "Daily"});
  EXPECT_EQ(asked.exit_code, 0);
  EXPECT_EQ(asked.out, "");
  EXPECT_EQ(asked.err, testsupport::ConsoleBox(
                           "Vardeck",
                           "The existing task is set to start backup utility from: /srv/other copy/vardeck\r\n"
                           "Do you wish to change the task to start from current backup utility start path: " +
                               Folder() + "vardeck?"));
  EXPECT_EQ(user.Crontab(), kOwnLines + otherCopy + otherProgram);

  // The other program's job is not the task's: the task's own would take its name.
  ProgramResult taken = Run({"/CREATESCHEDULE2", "Weekly"});
  EXPECT_EQ(taken.err, "Vardeck: The crontab already holds a work item named \"Vardeck - Weekly.job\"\n");
  RunQuietly({"/DELETESCHEDULE", "Weekly"});
  EXPECT_EQ(user.Crontab(), kOwnLines + otherCopy + otherProgram);

  RunQuietly({"/DELETESCHEDULE", "Daily"});
  EXPECT_EQ(user.Crontab(), kOwnLines + otherProgram);
}

TEST_F(ScheduleCommandTest, HostileTaskNamesReachTheStartedProgramAsOneParameter) {
  const fs::path owned = scratch.Path() / "owned";
  const std::string names[] = {"x; touch " + owned.string(), "a name with  blanks",
                               "it's a \\\\ pair, \\% and 100% \"sure\""};
  for (const std::string& name : names) std::ofstream(program.IniFile(), std::ios::app) << "[" << name << "]\nDB=x\n";
  for (const std::string& name : names) RunQuietly({"/CREATESCHEDULE", name});
  std::vector<std::string> jobs = testsupport::JobLines(user.Crontab());
  ASSERT_EQ(jobs.size(), 5u);  // the user's own two jobs and ours

  // The jobs run, as cron runs them, a program that records what it gets.
  std::ofstream(scratch.Path() / "recorder") << "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > argv.out\n";
  ReplaceProgram(scratch.Path() / "recorder");
  for (size_t i = 0; i < std::size(names); ++i) {
    testsupport::CronCommand cron = testsupport::AsCronTakesIt(jobs[2 + i]);
    EXPECT_EQ(cron.input, "");
    platform::ProgramResult run =
        platform::RunProgram({"runuser", "-u", user.Name(), "--", "/bin/sh", "-c", cron.command});
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_THAT(testsupport::ZeroSeparatedWords(folder / "argv.out"), ElementsAre(folder.string(), names[i]));
  }
  EXPECT_FALSE(fs::exists(owned));

  ReplaceProgram(scratch.Path() / "vardeck.built");
  for (const std::string& name : names) RunQuietly({"/DELETESCHEDULE", name});
  EXPECT_EQ(user.Crontab(), kOwnLines);
}

// A command or scheduled run for a task that cannot be served says which task
// and why, in the program's message box (standard error here), ends with
// exit code 0 and changes neither the settings file nor the crontab.
TEST_F(ScheduleCommandTest, ATaskThatCannotBeServedIsNamedWithItsCauseAndNothingChanges) {
  std::ofstream(program.IniFile(), std::ios::app) << "[/ERROR]\nDB=x\n[-q]\nDB=x\n";
  const std::string settings = testsupport::ReadFile(program.IniFile());
  const std::string ini = program.IniFile().string();
  const std::string kSwitchLikeName =
      "A task name must not start with \"/\" or \"-\": its scheduled job would take it for a switch.";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"No such task"}, "Cannot run backup task \"No such task\": the settings file \"" + ini + "\" has no such task."},
      {{"Daily"},
       "Cannot run backup task \"Daily\": it has no value for \"User\" in the settings file \"" + ini + "\"."},
      {{"/CREATESCHEDULE", "No such task"},
       "Cannot create a scheduled task for backup task \"No such task\": the settings file \"" + ini +
           "\" has no such task."},
      {{"/CREATESCHEDULE2", "No such task"},
       "Cannot create a scheduled task for backup task \"No such task\": the settings file \"" + ini +
           "\" has no such task."},
      {{"/DELETESCHEDULE", "No such task"},
       "Cannot delete the scheduled task of backup task \"No such task\": the settings file \"" + ini +
           "\" has no such task."},
      {{"/ERROR", "No such task"},
       "Cannot show the backup error of backup task \"No such task\": the settings file \"" + ini +
           "\" has no such task."},
      {{"/MAILPASSWORD", "No such task", "secret"},
       "Cannot store the mail password of backup task \"No such task\": the settings file \"" + ini +
           "\" has no such task."},
      // Sections that the window would not have made: their jobs would run a switch.
      {{"/CREATESCHEDULE", "/ERROR"}, kSwitchLikeName},
      {{"/CREATESCHEDULE2", "-q"}, kSwitchLikeName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testsupport::ConsoleBox("Vardeck", c.message));
    EXPECT_EQ(testsupport::ReadFile(program.IniFile()), settings);
    EXPECT_EQ(user.Crontab(), kOwnLines);
  }
}

}  // namespace

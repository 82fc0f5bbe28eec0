// Scheduled tasks of backup tasks on the real crontab of a throwaway user:
// creation with both triggers, finding again, showing, deleting, the
// matching rule with work items made by hand, the question about another
// copy of the program, the messages, and the job line run as cron runs it.
// Every step compares the whole crontab: the user's own lines stay as they
// were, and a block of ours shows that crontab accepted the table (a refused
// table leaves the old one in place).
#include "app/schedule/scheduled_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/common/app_globals.h"
#include "app/schedule/find_scheduled_task.h"
#include "app/schedule/task_scheduler.h"
#include "platform/message_box.h"
#include "platform/scheduler/run_program.h"
#include "platform/scheduler/scheduler_error.h"
#include "platform/scheduler/work_item_editor.h"
#include "tests/app/support/work_item_blocks.h"
#include "tests/support/cron_job.h"
#include "tests/support/crontab_user.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using apptest::HandMadeBlock;
using apptest::Today;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A user's own lines: comments, a blank line, environment lines, jobs.
const std::string kOwnLines =
    "# my own jobs\n"
    "\n"
    "MAILTO=\"\"\n"
    "*/5 * * * * /usr/bin/true # keep me\n"
    "30 2 * * 0\t/bin/echo 100\\% 'a\\b' %input%lines\n"
    "   # indented\t\n";

// Each test starts with a folder "copy one" that holds a recording script as the program and a
// two-task settings file, a scheduler bound to the throwaway user, a daemon script that exits 0,
// and a crontab that holds only kOwnLines, which every comparison below uses as its baseline.
class ScheduledTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blank in "copy one" means every job must quote both its working folder and its program
    // path; the recorder's first word ($PWD) shows whether the folder arrived whole.
    folder = scratch.Path() / "copy one";
    fs::create_directories(folder);
    // The program records its folder and arguments, as the real one would
    // receive them from cron.
    app::ProgramPath = (folder / "vardeck").string();
    // The script writes $PWD and then each argument, each ended by a NUL byte, into argv.out in
    // its working folder. ZeroSeparatedWords reads them back, so a test sees both the folder the
    // job changed to and the exact arguments it passed.
    std::ofstream(app::ProgramPath) << "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > argv.out\n";
    // Without the owner's execute bit, the job's command could not start the script.
    fs::permissions(app::ProgramPath, fs::perms::owner_all);
    app::IniFileName = (folder / "vardeck.ini").string();
    // The weekly task's DB holds a single quote ("it's"), so its block's comment has to carry a
    // quote. "Daily" is capitalised, so the letter-case lookups below have a case to differ from.
    std::ofstream(app::IniFileName) << "[Daily]\nDB=/data/employee.fdb\n[weekly]\nDB=/data/it's.fdb\n";

    // Sets app::TaskScheduler to the throwaway user's crontab; TearDown resets it.
    app::SelectTaskSchedulerUser(user.Name());
    // By default the daemon starts successfully; tests that need a failing start call UseDaemon
    // again with another body.
    UseDaemon("exit 0");
    user.Install(kOwnLines);
  }

  // Resets every global that SetUp set (daemon, scheduler, program path, settings file), so the
  // next test starts with none of them.
  void TearDown() override {
    app::SelectCronDaemon({});
    app::TaskScheduler.reset();
    app::ProgramPath.clear();
    app::IniFileName.clear();
  }

  // A script stands in for the cron daemon; its process is never found
  // running, so every start runs it.
  void UseDaemon(const std::string& body) {
    const fs::path daemon = scratch.Path() / "crond";
    std::ofstream(daemon) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(daemon, fs::perms::owner_all);
    // Appending the test's pid gives a process name that no other process carries.
    app::SelectCronDaemon({daemon.string(), "vdnocron" + std::to_string(::getpid())});
  }

  // The block that CreateScheduledTask writes for a task of this program.
  std::string OurBlock(const std::string& task, const std::string& db, bool relaxed, const std::string& date) const {
    // The trailing slash matches the working folder the program writes, as the expected
    // working_directory in the question test shows.
    return apptest::OurBlock(folder.string() + "/", task, db, relaxed, date);
  }

  // Runs action with standard output captured; returns what it printed.
  static std::string Printed(const std::function<void()>& action) {
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
  }

  // Show prints the editor text of the item, so the tests build their expected output from
  // EditorText rather than from fixed text.
  static std::string EditorText(const platform::WorkItem& item) {
    std::ostringstream out;
    platform::EditWorkItem(item, out);
    return out.str();
  }

  // Turns an exception into its message and a normal return into "no error", so one EXPECT_EQ can
  // check both a failing call and a quiet success.
  static std::string Message(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  }

  testsupport::ScratchFolder scratch;
  testsupport::CrontabUser user;
  fs::path folder;
  // Every message box is answered with Cancel unless a test sets answer. Tests that expect no
  // question check that boxes is empty.
  testsupport::MessageBoxRecorder recorder{platform::IDCANCEL};
};

TEST_F(ScheduledTaskTest, CreatesFindsShowsAndDeletesWithBothTriggers) {
  for (bool relaxed : {false, true}) {
    SCOPED_TRACE(relaxed ? "relaxed trigger" : "default trigger");
    // The block holds the creation date, and a run across midnight could give either day, so the
    // date is read before and after and AnyOf accepts both.
    const std::string before = Today();
    EXPECT_EQ(Printed([&] { app::CreateScheduledTask("Daily", false, relaxed); }), "");
    const std::string after = Today();
    const std::string created = user.Crontab();
    EXPECT_THAT(created, AnyOf(Eq(kOwnLines + OurBlock("Daily", "/data/employee.fdb", relaxed, before)),
                               Eq(kOwnLines + OurBlock("Daily", "/data/employee.fdb", relaxed, after))));

    platform::WorkItem item;
    std::string item_name;
    // The lookup ignores letter case: "dAILY" finds the item of section "Daily". The item name and
    // the parameters keep the case of the settings file.
    ASSERT_TRUE(app::FindScheduledTask("dAILY", item, item_name));
    EXPECT_EQ(item_name, "Vardeck - Daily.job");
    EXPECT_EQ(item.parameters, "Daily");

    // Creating again, in other letter case and with the other trigger, changes nothing.
    app::CreateScheduledTask("DAILY", false, !relaxed);
    EXPECT_EQ(user.Crontab(), created);

    // Show prints the found item's editor text and writes nothing back.
    EXPECT_EQ(Printed([] { app::ShowScheduledTask("daily"); }), EditorText(item));
    EXPECT_EQ(user.Crontab(), created);

    app::DeleteScheduledTask("DAILY");
    EXPECT_EQ(user.Crontab(), kOwnLines);
    EXPECT_FALSE(app::FindScheduledTask("Daily", item, item_name));
  }
  // Neither pass asks a question, because the item always starts this copy.
  EXPECT_THAT(recorder.boxes, IsEmpty());
}

TEST_F(ScheduledTaskTest, ATaskWithoutDatabaseGetsAnEmptyCommentOneWithoutSectionNoItem) {
  std::ofstream(app::IniFileName, std::ios::app) << "[no database]\nUser=SYSDBA\n";
  // A section without DB still gets an item; its comment then ends right after the label.
  app::CreateScheduledTask("no database", false, true);
  // Activate gets the item name without ".job" here and with it in the interactive-creation test;
  // both forms reach the item.
  EXPECT_EQ(app::TaskScheduler->Activate("Vardeck - no database").comment, "Backup task for database: ");

  const std::string before = user.Crontab();
  // A task missing from the settings file raises a message that names the task and the file, and
  // the crontab stays as it was.
  EXPECT_EQ(Message([] { app::CreateScheduledTask("no section", false, true); }),
            "Cannot create a scheduled task for backup task \"no section\": the settings file \"" + app::IniFileName +
                "\" has no such task.");
  EXPECT_EQ(user.Crontab(), before);
}

TEST_F(ScheduledTaskTest, AnItemOfAnotherCopyCountsOneOfAnotherProgramDoesNot) {
  // HandMadeBlock takes the item name, the folder, the program file and the parameters. The first
  // block runs "vardeck" from another folder for "DAILY"; the second runs "Vardeck", with a
  // capital V, for "weekly".
  const std::string otherCopy = HandMadeBlock("nightly backup.job", "/srv/other copy/", "vardeck", "DAILY");
  const std::string otherProgram = HandMadeBlock("Backup weekly.job", "/usr/local/bin/", "Vardeck", "weekly");
  const std::string table = kOwnLines + otherCopy + otherProgram;
  user.Install(table);

  platform::WorkItem item;
  std::string item_name;
  // Matching ignores the item name and the folder: "nightly backup.job" counts as task daily's.
  // The program file name is compared with its letter case ("Vardeck" does not match), while the
  // parameter is compared without it.
  ASSERT_TRUE(app::FindScheduledTask("daily", item, item_name));
  EXPECT_EQ(item_name, "nightly backup.job");
  EXPECT_EQ(item.application, "/srv/other copy/vardeck");
  // The call returns false, yet item_name is set to the item whose parameters are "weekly", even
  // though that item does not count as the task's.
  EXPECT_FALSE(app::FindScheduledTask("weekly", item, item_name));
  EXPECT_EQ(item_name, "Backup weekly.job");

  // Not interactive: the other copy's item stays as it is, without a question.
  app::CreateScheduledTask("Daily", false, false);
  EXPECT_EQ(user.Crontab(), table);
  // Show reports a task whose only item belongs to another program as not found; Delete leaves
  // that item alone.
  EXPECT_EQ(Message([] { app::ShowScheduledTask("weekly"); }), "Failed to find task: weekly");
  app::DeleteScheduledTask("weekly");
  EXPECT_EQ(user.Crontab(), table);

  // The task "weekly" gets an item of its own beside the other program's.
  app::CreateScheduledTask("weekly", false, true);
  // The task's new block is appended after the hand-made ones, and the other program's block is
  // kept.
  EXPECT_EQ(user.Crontab(), table + OurBlock("weekly", "/data/it's.fdb", true, Today()));
  app::DeleteScheduledTask("Weekly");
  EXPECT_EQ(user.Crontab(), table);

  app::DeleteScheduledTask("Daily");
  // Deleting "Daily" removes the other copy's item, because that item counts as the task's.
  EXPECT_EQ(user.Crontab(), kOwnLines + otherProgram);
  EXPECT_THAT(recorder.boxes, IsEmpty());
}

TEST_F(ScheduledTaskTest, AsksBeforePointingAnotherCopysItemAtThisProgram) {
  const std::string otherCopy = HandMadeBlock("Vardeck - Daily.job", "/srv/other copy/", "vardeck", "Daily");
  // The question names the other copy's program and this ProgramPath; the "\r\n" is part of the
  // text.
  const std::string expected =
      "The existing task is set to start backup utility from: /srv/other copy/vardeck\r\n"
      "Do you wish to change the task to start from current backup utility start path: " +
      app::ProgramPath + "?";
  // Interactive creation (second argument true) and Show both ask the question. Each command goes
  // through Cancel, No and Yes in turn.
  const std::function<void()> commands[] = {
      [] { app::CreateScheduledTask("daily", true, false); },
      [] { app::ShowScheduledTask("daily"); },
  };
  for (const auto& command : commands) {
    // The crontab is reinstalled on each pass because the Yes of the previous pass rewrote the
    // item.
    user.Install(kOwnLines + otherCopy);
    // The item as it was read before any answer; the expected editor texts are built from it.
    const platform::WorkItem original = app::TaskScheduler->Activate("Vardeck - Daily");

    recorder.boxes.clear();
    // Cancel: exactly one warning box with Yes, No and Cancel, nothing printed, and the crontab
    // unchanged.
    recorder.answer = platform::IDCANCEL;
    EXPECT_EQ(Printed(command), "");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, "Vardeck");
    EXPECT_EQ(recorder.boxes[0].text, expected);
    EXPECT_EQ(recorder.boxes[0].flags, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    EXPECT_EQ(user.Crontab(), kOwnLines + otherCopy);

    // No: the editor shows the item unchanged, still starting the other copy, and nothing is
    // written.
    recorder.answer = platform::IDNO;
    EXPECT_EQ(Printed(command), EditorText(original));
    EXPECT_EQ(user.Crontab(), kOwnLines + otherCopy);

    // Yes: only the program and the working folder are rewritten, everything else is kept, and the
    // editor shows the rewritten item.
    recorder.answer = platform::IDYES;
    platform::WorkItem changed = original;
    changed.application = app::ProgramPath;
    changed.working_directory = folder.string() + "/";
    EXPECT_EQ(Printed(command), EditorText(changed));
    EXPECT_EQ(app::TaskScheduler->Activate("Vardeck - Daily"), changed);

    // Now it starts this program: no more questions.
    recorder.boxes.clear();
    EXPECT_EQ(Printed(command), EditorText(changed));
    EXPECT_THAT(recorder.boxes, IsEmpty());
    // Only the start of the crontab is checked, because the test does not build the text of the
    // rewritten block.
    EXPECT_THAT(user.Crontab(), StartsWith(kOwnLines));
  }
}

TEST_F(ScheduledTaskTest, InteractiveCreationShowsTheNewItem) {
  // Interactive creation of a new item prints that item's editor text; with relaxed false the
  // block has the default trigger.
  const std::string printed = Printed([] { app::CreateScheduledTask("weekly", true, false); });
  EXPECT_EQ(printed, EditorText(app::TaskScheduler->Activate("Vardeck - weekly.job")));
  EXPECT_EQ(user.Crontab(), kOwnLines + OurBlock("weekly", "/data/it's.fdb", false, Today()));
  EXPECT_THAT(recorder.boxes, IsEmpty());
}

TEST_F(ScheduledTaskTest, MessagesOfMissingItemsAndOfTheDaemon) {
  EXPECT_EQ(Message([] { app::ShowScheduledTask("Daily"); }), "Failed to find task: Daily");
  // Deleting a task that has no item succeeds quietly, and the by-name delete returns false for
  // it.
  EXPECT_EQ(Message([] { app::DeleteScheduledTask("Daily"); }), "no error");
  EXPECT_FALSE(app::DeleteScheduledTaskByName("Daily"));
  EXPECT_EQ(user.Crontab(), kOwnLines);

  // When the daemon cannot start, create and show raise "Failed to start task scheduler:" followed
  // by what the daemon printed on standard error, before any crontab is written.
  UseDaemon("echo 'cron: cannot start: Permission denied' >&2; exit 1");
  EXPECT_EQ(Message([] { app::CreateScheduledTask("Daily", false, false); }),
            "Failed to start task scheduler: cron: cannot start: Permission denied");
  EXPECT_EQ(Message([] { app::ShowScheduledTask("Daily"); }),
            "Failed to start task scheduler: cron: cannot start: Permission denied");
  EXPECT_EQ(user.Crontab(), kOwnLines);
  EXPECT_THAT(recorder.boxes, IsEmpty());
}

TEST_F(ScheduledTaskTest, DeletingWithoutTheDaemonAndByConstructedName) {
  // The other program's item has the name that task weekly's own item would get, so deleting by
  // the built name reaches it.
  const std::string otherProgram = HandMadeBlock("Vardeck - weekly.job", "/usr/bin/", "other", "something else");
  user.Install(kOwnLines + otherProgram);
  app::CreateScheduledTask("Daily", false, false);

  const std::string withDaily = user.Crontab();

  // The main window's delete goes by the name alone, whatever the item starts;
  // a task named like another's item deletes only its own.
  std::ofstream(app::IniFileName, std::ios::app) << "[Daily.job]\nDB=/data/other.fdb\n";
  app::CreateScheduledTask("Daily.job", false, false);
  // The by-name delete builds the item name from the task name and ignores letter case.
  // "daily.JOB" removes the item of section "Daily.job", not task Daily's "Vardeck - Daily.job"; a
  // second call finds nothing and returns false.
  EXPECT_TRUE(app::DeleteScheduledTaskByName("daily.JOB"));
  EXPECT_EQ(user.Crontab(), withDaily);
  EXPECT_FALSE(app::DeleteScheduledTaskByName("daily.job"));

  // Even with a daemon that cannot start, deleting still edits the crontab.
  UseDaemon("exit 1");
  app::DeleteScheduledTask("daily");
  EXPECT_EQ(user.Crontab(), kOwnLines + otherProgram);

  // Going by the name alone, "Weekly" removes the other program's "Vardeck - weekly.job".
  EXPECT_TRUE(app::DeleteScheduledTaskByName("Weekly"));
  EXPECT_EQ(user.Crontab(), kOwnLines);
}

TEST_F(ScheduledTaskTest, ADamagedItemIsReportedAndNothingIsChanged) {
  std::string damaged = HandMadeBlock("Vardeck - other.job", "/srv/other copy/", "vardeck", "other");
  // This swaps the 9 characters "0 8 * * 2" for "0 9 * * 2", so the block's cron line no longer
  // matches the settings it records.
  damaged.replace(damaged.find("0 8 * * 2"), 9, "0 9 * * 2");
  user.Install(kOwnLines + damaged);

  const std::string fault =
      "The crontab's work item \"Vardeck - other.job\" cannot be read: its cron line does not match its settings";
  platform::WorkItem item;
  std::string item_name;
  // Any lookup meets the damaged item, even a lookup for another task, and throws. Create, show
  // and delete pass its message on and write nothing.
  EXPECT_THROW(app::FindScheduledTask("Daily", item, item_name), platform::SchedulerError);
  EXPECT_EQ(Message([] { app::CreateScheduledTask("Daily", false, false); }), fault);
  EXPECT_EQ(Message([] { app::ShowScheduledTask("Daily"); }), fault);
  EXPECT_EQ(Message([] { app::DeleteScheduledTask("Daily"); }), fault);
  EXPECT_EQ(user.Crontab(), kOwnLines + damaged);
}

TEST_F(ScheduledTaskTest, HostileTaskNamesReachTheProgramAsOneExactParameter) {
  const fs::path owned = scratch.Path() / "owned";
  // The names hold a command separator, a double blank, a command substitution, quotes, a percent
  // sign and a trailing backslash. The file owned must never appear.
  const std::string names[] = {
      "x; touch " + owned.string(),
      "a name with  blanks",
      "$(touch " + owned.string() + ") 'it''s' \"q\" 100% \\",
  };
  for (const std::string& name : names) {
    std::ofstream(app::IniFileName, std::ios::app) << "[" << name << "]\nUser=SYSDBA\n";
    app::CreateScheduledTask(name, false, false);
    std::vector<std::string> jobs = testsupport::JobLines(user.Crontab());
    // JobLines counts only job lines: the two in kOwnLines plus this task's.
    ASSERT_EQ(jobs.size(), 3u) << name;  // the user's own two jobs and ours
    // AsCronTakesIt gives the shell command cron would run and the standard input cron builds from
    // unescaped percent signs. An empty input shows that every "%" was escaped.
    testsupport::CronCommand cron = testsupport::AsCronTakesIt(jobs.back());
    EXPECT_EQ(cron.input, "") << jobs.back();

    // The old record is removed, so the previous name's output cannot make this check pass.
    fs::remove(folder / "argv.out");
    platform::ProgramResult run = platform::RunProgram({"/bin/sh", "-c", cron.command});
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    // The first word is the job's working folder, followed by exactly one argument equal to the
    // whole name.
    EXPECT_THAT(testsupport::ZeroSeparatedWords(folder / "argv.out"), ElementsAre(folder.string(), name));

    app::DeleteScheduledTask(name);
    EXPECT_EQ(user.Crontab(), kOwnLines);
  }
  EXPECT_FALSE(fs::exists(owned));
}

}  // namespace

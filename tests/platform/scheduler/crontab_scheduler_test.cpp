// The scheduler on a real crontab, of a throwaway user: work items are
// created, listed, read back and deleted, and the lines we did not write stay
// as they were after every step.
#include "platform/scheduler/crontab_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/scheduler/scheduler_error.h"
#include "tests/support/crontab_user.h"

namespace {

using platform::CrontabScheduler;
using platform::SchedulerError;
using platform::WorkItem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A user's own lines: comments, a blank line, environment lines, jobs, an
// indented comment with trailing white space, and lines with a carriage
// return and a backspace (which "crontab -l" would list as "\r" and "\b").
const std::string kOwnLines =
    "# my own jobs\n"
    "\n"
    "MAILTO=\"\"\n"
    "SHELL=/bin/sh\n"
    "*/5 * * * * /usr/bin/true # keep me\n"
    "30 2 * * 0\t/bin/echo 100\\% 'a\\b' %input%lines\n"
    "   # indented\t\n"
    "0 3 * * * /bin/echo written elsewhere\r\n"
    "# back\bspace\n";

// The exact text expected for the daily item: BEGIN and END lines carrying the full name, one
// comment line per setting, the Trigger line in words, then the cron line. Each "%" on the cron
// line is written as "\%" because cron turns an unescaped percent sign into a line break. The date
// test keeps the job from running before the begin date, which is written as year, month and day,
// here 20261212.
const std::string kDailyBlock =
    "# BEGIN Vardeck work item: Vardeck - daily.job\n"
    "# Application: /opt/vardeck/vardeck\n"
    "# Parameters: daily\n"
    "# Working folder: /opt/vardeck/\n"
    "# Comment: Backup task for database: employee\n"
    "# Account:\n"
    "# Trigger: weekly on Mon,Wed,Fri at 08:00 from 2026-12-12\n"
    "0 8 * * 1,3,5 [ \"$(date +\\%Y\\%m\\%d)\" -ge 20261212 ] && cd '/opt/vardeck/' && exec '/opt/vardeck/vardeck' 'daily'\n"
    "# END Vardeck work item: Vardeck - daily.job\n";

// Paths and parameters that contain spaces are wrapped in single quotes only on the cron line,
// while the comment lines keep them bare. The apostrophe appears only in the Comment line, so it
// never has to be quoted for the shell. Day field 1 is Monday.
const std::string kWeeklyBlock =
    "# BEGIN Vardeck work item: Vardeck - weekly task.job\n"
    "# Application: /srv/other copy/vardeck\n"
    "# Parameters: weekly task\n"
    "# Working folder: /srv/other copy/\n"
    "# Comment: Backup task for database: /data/it's.fdb\n"
    "# Account: backup\n"
    "# Trigger: weekly on Mon at 08:00 from 2026-12-14\n"
    "0 8 * * 1 [ \"$(date +\\%Y\\%m\\%d)\" -ge 20261214 ] && cd '/srv/other copy/' && exec '/srv/other copy/vardeck' 'weekly task'\n"
    "# END Vardeck work item: Vardeck - weekly task.job\n";

// Produces kDailyBlock: the day mask Mon|Wed|Fri becomes "1,3,5" on the cron line and
// "Mon,Wed,Fri" in the Trigger line, and 8, 0 becomes "0 8" and "08:00". The account is left
// unset, which gives the bare "# Account:" line.
void FillDaily(WorkItem& item) {
  item.application = "/opt/vardeck/vardeck";
  item.parameters = "daily";
  item.working_directory = "/opt/vardeck/";
  item.comment = "Backup task for database: employee";
  item.trigger = {platform::TASK_MONDAY | platform::TASK_WEDNESDAY | platform::TASK_FRIDAY, 8, 0, 2026, 12, 12};
}

// Same as FillDaily, but with spaces in the paths and parameters, an apostrophe in the comment and
// an account set, so the quoting and the Account line are exercised.
void FillWeekly(WorkItem& item) {
  item.application = "/srv/other copy/vardeck";
  item.parameters = "weekly task";
  item.working_directory = "/srv/other copy/";
  item.comment = "Backup task for database: /data/it's.fdb";
  item.account = "backup";
  item.trigger = {platform::TASK_MONDAY, 8, 0, 2026, 12, 14};
}

// Returns the SchedulerError's text, or "no error" if nothing is thrown, so one EXPECT_EQ checks
// both that the call failed and how it was worded. Other exceptions pass through.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const SchedulerError& error) {
    return error.what();
  }
  return "no error";
}

// Each test gets its own throwaway user. The scheduler member is declared after it, so it is built
// from a name that already exists.
class CrontabSchedulerTest : public ::testing::Test {
 protected:
  testsupport::CrontabUser user;
  CrontabScheduler scheduler{user.Name()};
};

TEST_F(CrontabSchedulerTest, CreatesListsReadsBackAndDeletesKeepingOtherLines) {
  user.Install(kOwnLines);
  // Jobs and comments that are not our blocks are not work items, so the user's own lines list as
  // nothing.
  EXPECT_THAT(scheduler.Enum(), IsEmpty());

  WorkItem daily = scheduler.NewWorkItem("Vardeck - daily");
  EXPECT_EQ(daily.name, "Vardeck - daily.job");
  FillDaily(daily);
  scheduler.Save(daily);
  // The block goes at the end, and the user's lines stay byte for byte, the carriage return and
  // backspace included.
  EXPECT_EQ(user.Crontab(), kOwnLines + kDailyBlock);

  // The user adds a line of his own after ours.
  const std::string later = "0 1 * * * /bin/later\n";
  // Installing directly stands for an edit made outside the scheduler, so the next Save must work
  // from the crontab as it is now.
  user.Install(kOwnLines + kDailyBlock + later);

  WorkItem weekly = scheduler.NewWorkItem("Vardeck - weekly task.job");
  FillWeekly(weekly);
  scheduler.Save(weekly);
  // A new block goes after the user's later line, not next to the existing block.
  EXPECT_EQ(user.Crontab(), kOwnLines + kDailyBlock + later + kWeeklyBlock);

  EXPECT_THAT(scheduler.Enum(), ElementsAre("Vardeck - daily.job", "Vardeck - weekly task.job"));
  // Activate finds a name case-insensitively, with or without ".job" (and with ".JOB"), and reads
  // back an item equal to the one saved.
  EXPECT_EQ(scheduler.Activate("Vardeck - daily.job"), daily);
  EXPECT_EQ(scheduler.Activate("vardeck - DAILY"), daily);
  EXPECT_EQ(scheduler.Activate("Vardeck - weekly task.JOB"), weekly);

  // Saving again replaces the block where it stands.
  daily.application = "/opt/vardeck2/vardeck";
  daily.working_directory = "/opt/vardeck2/";
  scheduler.Save(daily);
  std::string changed = kDailyBlock;
  // Rewrites every occurrence of the old folder, including the one inside "/opt/vardeck/vardeck",
  // so four places change: Application, Working folder and two on the cron line. The loop ends
  // because the new text "/opt/vardeck2/" does not contain "/opt/vardeck/".
  for (std::string from = "/opt/vardeck/"; changed.find(from) != std::string::npos;) {
    changed.replace(changed.find(from), from.size(), "/opt/vardeck2/");
  }
  // The replaced block keeps its position between the user's lines and the later line.
  EXPECT_EQ(user.Crontab(), kOwnLines + changed + later + kWeeklyBlock);
  EXPECT_EQ(scheduler.Activate("Vardeck - daily"), daily);

  // Delete matches names the same way Activate does and returns true when it removed a block.
  EXPECT_TRUE(scheduler.Delete("Vardeck - Daily"));
  EXPECT_EQ(user.Crontab(), kOwnLines + later + kWeeklyBlock);
  EXPECT_TRUE(scheduler.Delete("Vardeck - weekly task.job"));
  EXPECT_EQ(user.Crontab(), kOwnLines + later);
  // Deleting a name that is no longer there returns false and writes nothing.
  EXPECT_FALSE(scheduler.Delete("Vardeck - weekly task.job"));
  EXPECT_EQ(user.Crontab(), kOwnLines + later);
  EXPECT_THAT(scheduler.Enum(), IsEmpty());
}

TEST_F(CrontabSchedulerTest, WorksOnAUserWithoutCrontabAndLeavesAnEmptyOne) {
  // A user without any crontab lists no items instead of failing.
  EXPECT_THAT(scheduler.Enum(), IsEmpty());
  WorkItem daily = scheduler.NewWorkItem("Vardeck - daily");
  FillDaily(daily);
  scheduler.Save(daily);
  EXPECT_EQ(user.Crontab(), kDailyBlock);
  EXPECT_TRUE(scheduler.Delete("Vardeck - daily"));
  // Removing the only block leaves a crontab whose text is empty.
  EXPECT_EQ(user.Crontab(), "");
}

TEST_F(CrontabSchedulerTest, ReportsMissingAndExistingItems) {
  user.Install(kOwnLines + kDailyBlock);
  // The message gives the name with ".job" appended, not the name as it was asked for.
  EXPECT_EQ(Message([&] { scheduler.Activate("Vardeck - none"); }),
            "The crontab holds no work item named \"Vardeck - none.job\"");
  // An existing item is found regardless of case, and the message quotes the stored spelling
  // rather than the requested one.
  EXPECT_EQ(Message([&] { scheduler.NewWorkItem("VARDECK - DAILY.job"); }),
            "The crontab already holds a work item named \"Vardeck - daily.job\"");
  // Neither refusal changes the crontab.
  EXPECT_EQ(user.Crontab(), kOwnLines + kDailyBlock);
}

TEST_F(CrontabSchedulerTest, RefusesItemsItCannotStoreAndLeavesTheCrontab) {
  user.Install(kOwnLines);
  struct Case {
    std::function<void(WorkItem&)> spoil;
    std::string fault;
  };
  const Case cases[] = {
      {[](WorkItem& i) { i.trigger.days_of_the_week = 0; }, "its trigger names no day of the week"},
      {[](WorkItem& i) { i.trigger.days_of_the_week = 0x80; },
       "its trigger's days of the week are not days of the week"},
      {[](WorkItem& i) { i.trigger.start_hour = 24; }, "its trigger's start time is not a time of day"},
      {[](WorkItem& i) { i.trigger.start_minute = -1; }, "its trigger's start time is not a time of day"},
      {[](WorkItem& i) {
         // February 30 does not exist, so the begin date is refused even though day 30 is in range
         // for other months.
         i.trigger.begin_month = 2;
         i.trigger.begin_day = 30;
       },
       "its trigger's begin date is not a date"},
      {[](WorkItem& i) { i.parameters = std::string("a\0b", 3); }, "there is a zero byte in its parameters"},
  };
  for (const Case& c : cases) {
    // Every round starts from a fresh item. NewWorkItem succeeding each time shows that the failed
    // Save left no block behind.
    WorkItem item = scheduler.NewWorkItem("Vardeck - daily");
    FillDaily(item);
    c.spoil(item);
    EXPECT_EQ(Message([&] { scheduler.Save(item); }),
              "The work item \"Vardeck - daily.job\" cannot be saved: " + c.fault);
  }
  // After all refusals the crontab still holds only the user's lines.
  EXPECT_EQ(user.Crontab(), kOwnLines);
}

TEST_F(CrontabSchedulerTest, ReportsWhatCrontabRefusesAndKeepsTheOldTable) {
  user.Install(kOwnLines);
  WorkItem item = scheduler.NewWorkItem("Vardeck - daily");
  FillDaily(item);
  // An application path of 1001 characters makes a line the crontab command refuses. Only
  // substrings are checked because the second part of the message is the crontab command's own
  // wording.
  item.application = "/" + std::string(1000, 'a');
  EXPECT_THAT(Message([&] { scheduler.Save(item); }),
              AllOf(HasSubstr("Cannot install the crontab: "), HasSubstr("command too long")));
  // When the crontab command refuses the new table, the old table stays installed.
  EXPECT_EQ(user.Crontab(), kOwnLines);
}

TEST_F(CrontabSchedulerTest, ReportsADamagedBlockKeepsItAndDeletesIt) {
  // Someone moved the job to nine o'clock without its Trigger line.
  std::string damaged = kDailyBlock;
  // 13 is the length of "0 8 * * 1,3,5". Only the hour changes, so the cron line no longer matches
  // the Trigger line.
  damaged.replace(damaged.find("0 8 * * 1,3,5"), 13, "0 9 * * 1,3,5");
  user.Install(kOwnLines + damaged);

  // A damaged block is still listed by Enum. Only reading it as an item fails.
  EXPECT_THAT(scheduler.Enum(), ElementsAre("Vardeck - daily.job"));
  EXPECT_EQ(
      Message([&] { scheduler.Activate("Vardeck - daily"); }),
      "The crontab's work item \"Vardeck - daily.job\" cannot be read: its cron line does not match its settings");

  WorkItem weekly = scheduler.NewWorkItem("Vardeck - weekly task");
  FillWeekly(weekly);
  scheduler.Save(weekly);
  // Saving another item keeps the damaged block byte for byte.
  EXPECT_EQ(user.Crontab(), kOwnLines + damaged + kWeeklyBlock);

  // Delete still removes a damaged block.
  EXPECT_TRUE(scheduler.Delete("Vardeck - daily"));
  EXPECT_EQ(user.Crontab(), kOwnLines + kWeeklyBlock);
}

TEST_F(CrontabSchedulerTest, ABlockWithoutItsEndMakesTheCrontabUnreadable) {
  // The block without its END line. A user's job then follows it, so nothing shows where the block
  // would have ended.
  std::string open = kDailyBlock.substr(0, kDailyBlock.find("# END"));
  user.Install(kOwnLines + open + "0 2 * * * /bin/mine\n");
  const std::string fault = "The crontab cannot be read: the work item \"Vardeck - daily.job\" has no end line";
  EXPECT_EQ(Message([&] { scheduler.Enum(); }), fault);
  // Built by hand, without NewWorkItem, so that Save itself is the call that meets the unreadable
  // table.
  WorkItem weekly;
  weekly.name = "Vardeck - weekly task";
  FillWeekly(weekly);
  EXPECT_EQ(Message([&] { scheduler.Save(weekly); }), fault);
  EXPECT_EQ(Message([&] { scheduler.Delete("Vardeck - daily"); }), fault);
  // None of the three refusals wrote anything.
  EXPECT_EQ(user.Crontab(), kOwnLines + open + "0 2 * * * /bin/mine\n");
}

}  // namespace

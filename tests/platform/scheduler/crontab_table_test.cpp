// Reading a crontab's text into our work items and the rest: damaged blocks
// are reported with their fault, broken structure makes the table
// unreadable, and text that is not ours comes back unchanged.
#include "platform/scheduler/crontab_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scheduler/cron_line.h"
#include "platform/scheduler/scheduler_error.h"
#include "platform/scheduler/work_item_block.h"

namespace {

using platform::CrontabTable;
using platform::SchedulerError;
using platform::WorkItem;

// Same settings as FillDaily, but the name already carries ".job" because no scheduler adds it
// here.
WorkItem Daily() {
  WorkItem item;
  item.name = "Vardeck - daily.job";
  item.application = "/opt/vardeck/vardeck";
  item.parameters = "daily";
  item.working_directory = "/opt/vardeck/";
  item.comment = "Backup task for database: employee";
  item.trigger = {platform::TASK_MONDAY | platform::TASK_WEDNESDAY | platform::TASK_FRIDAY, 8, 0, 2026, 12, 12};
  return item;
}

// Replaces only the first occurrence. The EXPECT_NE makes a case whose search text is missing
// fail, instead of silently testing the unchanged block.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Construction is what parses the text. Structural faults throw here, while damage inside a block
// does not.
std::string UnreadableText(const std::string& text) {
  try {
    CrontabTable table(text);
  } catch (const SchedulerError& error) {
    return error.what();
  }
  return "readable";
}

TEST(CrontabTableTest, ReportsEachDamageOfABlock) {
  const std::string block = platform::RenderWorkItemBlock(Daily());
  const std::string trigger = "# Trigger: weekly on Mon,Wed,Fri at 08:00 from 2026-12-12\n";
  const std::string job =
      "0 8 * * 1,3,5 [ \"$(date +\\%Y\\%m\\%d)\" -ge 20261212 ] && cd '/opt/vardeck/' && exec '/opt/vardeck/vardeck' 'daily'\n";
  struct Case {
    std::string text;
    std::string fault;
  };
  // Each case is one damage within a single block. "8:00" lacks its leading zero, so it is
  // damaged. "25:00" parses but fails the time-of-day check, using the same wording Save uses. A
  // commented-out cron line counts as an unknown line and is quoted without its line break. The
  // cron line must equal what the settings render, so an extra command, other parameters or a
  // begin date one day earlier are all caught.
  const Case cases[] = {
      {Replaced(block, trigger, ""), "it has no Trigger line"},
      {Replaced(block, "# Account:\n", "# Account:\n# Comment: again\n"), "it has two Comment lines"},
      {Replaced(block, "# Parameters: daily", "# Parameters: da\\qily"), "its Parameters line is damaged"},
      {Replaced(block, "# Account:\n", "# Colour: red\n"), "it holds an unknown line: # Colour: red"},
      {Replaced(block, trigger, "# Trigger: weekly on Mon,Wed,Fri at 8:00 from 2026-12-12\n"),
       "its Trigger line is damaged"},
      {Replaced(block, trigger, "# Trigger: weekly on Mon,Funday at 08:00 from 2026-12-12\n"),
       "its Trigger line is damaged"},
      {Replaced(block, trigger, "# Trigger: weekly on Mon,Wed,Fri at 25:00 from 2026-12-12\n"),
       "its trigger's start time is not a time of day"},
      {Replaced(block, job, ""), "it has no cron line"},
      {Replaced(block, job, "#" + job), "it holds an unknown line: #" + job.substr(0, job.size() - 1)},
      {Replaced(block, job, job + job), "it has two cron lines"},
      {Replaced(block, "'daily'\n", "'daily'; rm -rf ~\n"), "its cron line does not match its settings"},
      {Replaced(block, "# Parameters: daily", "# Parameters: weekly"), "its cron line does not match its settings"},
      {Replaced(block, "-ge 20261212 ]", "-ge 20261211 ]"), "its cron line does not match its settings"},
  };
  for (const Case& c : cases) {
    // The user's line before the block shows that damage inside a block never spreads to text
    // outside it.
    CrontabTable table("# mine\n" + c.text);
    const platform::TableEntry* entry = table.Find("Vardeck - daily");
    ASSERT_NE(entry, nullptr) << c.text;
    // A damaged block is found but carries no item, only its fault.
    EXPECT_FALSE(entry->item) << c.text;
    EXPECT_EQ(entry->fault, c.fault) << c.text;
    // Reading never changes the text, damaged blocks included.
    EXPECT_EQ(table.Text(), "# mine\n" + c.text);
  }
}

// Jobs whose cron line lacks the begin-date test stay valid work items, and
// the next write gives them the test.
TEST(CrontabTableTest, ReadsABlockWrittenWithoutTheBeginDateTest) {
  // The same block without the begin-date test on its cron line.
  const std::string earlier = Replaced(platform::RenderWorkItemBlock(Daily()),
                                       "[ \"$(date +\\%Y\\%m\\%d)\" -ge 20261212 ] && ", "");
  CrontabTable table(earlier);
  const platform::TableEntry* entry = table.Find("Vardeck - daily");
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->item) << entry->fault;
  // The begin date comes from the Trigger line, since the cron line no longer holds it.
  EXPECT_EQ(entry->item->trigger.begin_day, 12);
  // Putting the item back renders its full block, so the date test returns.
  table.Put(*entry->item);
  EXPECT_EQ(table.Text(), platform::RenderWorkItemBlock(Daily()));
}

TEST(CrontabTableTest, BrokenStructureMakesTheTableUnreadable) {
  const std::string block = platform::RenderWorkItemBlock(Daily());
  const std::string end = "# END Vardeck work item: Vardeck - daily.job\n";
  const std::string begin = "# BEGIN Vardeck work item: Vardeck - daily.job\n";
  struct Case {
    std::string text;
    std::string fault;
  };
  // A missing END, an END for another name and a second BEGIN before the END all report the first
  // block as having no end line. An END without its BEGIN, two names differing only in case, and a
  // BEGIN name with an unknown escape also make the whole table unreadable.
  const Case cases[] = {
      {Replaced(block, end, ""), "the work item \"Vardeck - daily.job\" has no end line"},
      {Replaced(block, end, "# END Vardeck work item: Vardeck - other.job\n"),
       "the work item \"Vardeck - daily.job\" has no end line"},
      {Replaced(block, end, begin), "the work item \"Vardeck - daily.job\" has no end line"},
      {"# mine\n" + end, "an end line without its work item: \"Vardeck - daily.job\""},
      {block + Replaced(block, "Vardeck - daily.job", "VARDECK - Daily"),
       "it holds two work items named \"VARDECK - Daily\""},
      {Replaced(block, begin, "# BEGIN Vardeck work item: bad \\z name\n"),
       "the work-item name in this line is damaged: # BEGIN Vardeck work item: bad \\z name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnreadableText(c.text), "The crontab cannot be read: " + c.fault) << c.text;
  }
}

TEST(CrontabTableTest, KeepsOtherTextAndEndsALastLineWithoutLineBreak) {
  // "# BEGIN something else" lacks our marker text and stays as the user's line. The last line has
  // no line break.
  const std::string own = "# mine\n\n  \t\nX=1\n0 1 * * * /bin/job \\% 100%\n# BEGIN something else\nno final newline";
  EXPECT_EQ(CrontabTable(own).Text(), own);

  CrontabTable table(own);
  table.Put(Daily());
  const std::string block = platform::RenderWorkItemBlock(Daily());
  // Put first ends the user's last line, then appends the block.
  EXPECT_EQ(table.Text(), own + "\n" + block);
  // Reading the written text again gives the same text.
  EXPECT_EQ(CrontabTable(table.Text()).Text(), own + "\n" + block);
  ASSERT_TRUE(table.Remove("Vardeck - daily"));
  // Removing the block keeps the line break that was added for it.
  EXPECT_EQ(table.Text(), own + "\n");

  // A block whose end line lost its line break is read, and ended before the next block.
  std::string last = block.substr(0, block.size() - 1);
  CrontabTable clipped("# mine\n" + last);
  ASSERT_TRUE(clipped.Find("Vardeck - daily")->item);
  WorkItem other = Daily();
  other.name = "Vardeck - other.job";
  clipped.Put(other);
  // The clipped END line gets its line break back before the next block is appended.
  EXPECT_EQ(clipped.Text(), "# mine\n" + block + platform::RenderWorkItemBlock(other));
}

TEST(CrontabTableTest, ReadsBackEveryByteOfEveryText) {
  WorkItem item = Daily();
  std::string all_bytes;
  // Bytes 1 to 255. The zero byte is left out because Save refuses it.
  for (int byte = 1; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  // The name holds a literal backslash sequence, a line break and every other byte. The round trip
  // must return them without turning any escape-like text into something else.
  item.name = "Vardeck - \\x41 \n" + all_bytes + ".job";
  item.application = "/opt/" + all_bytes;
  // Leading and trailing spaces must survive the round trip.
  item.parameters = " lead and trail \\ " + all_bytes + " ";
  item.working_directory = "rel\\xZZ\n";
  item.comment = all_bytes;
  item.account = " \x7F\\";
  item.trigger = {platform::TASK_SUNDAY | platform::TASK_SATURDAY, 23, 59, 1999, 2, 28};
  CrontabTable table("");
  table.Put(item);
  CrontabTable read_back(table.Text());
  const platform::TableEntry* entry = read_back.Find(item.name);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->fault, "");
  // The whole item, every field, reads back equal.
  EXPECT_EQ(entry->item, item);
  // Minute comes first, then hour. Sunday and Saturday give day numbers 0 and 6, in that order.
  EXPECT_TRUE(platform::CronLine(item).starts_with("59 23 * * 0,6 "));
}

}  // namespace

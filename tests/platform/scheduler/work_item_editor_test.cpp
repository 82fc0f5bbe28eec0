// Until a dialog exists, the editor shows the work item as text.
#include "platform/scheduler/work_item_editor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Days are listed in week order from Sunday, 7 and 5 show as "07:05", parameters with a space
// appear bare, and neither the begin date nor the account is shown.
TEST(WorkItemEditorTest, ShowsNameProgramFolderCommentDaysAndTime) {
  platform::WorkItem item;
  item.name = "Vardeck - daily.job";
  item.application = "/opt/vardeck/vardeck";
  item.parameters = "daily task";
  item.working_directory = "/opt/vardeck/";
  item.comment = "Backup task for database: employee";
  item.trigger = {platform::TASK_SUNDAY | platform::TASK_WEDNESDAY | platform::TASK_SATURDAY, 7, 5, 2026, 12, 12};
  std::ostringstream out;
  platform::EditWorkItem(item, out);
  EXPECT_EQ(out.str(),
            "Work item: Vardeck - daily.job\n"
            "Application: /opt/vardeck/vardeck\n"
            "Parameters: daily task\n"
            "Working folder: /opt/vardeck/\n"
            "Comment: Backup task for database: employee\n"
            "Runs: every week on Sunday, Wednesday, Saturday at 07:05\n");
}

}  // namespace

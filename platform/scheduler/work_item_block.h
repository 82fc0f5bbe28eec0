#pragma once
// The block of crontab lines that holds one work item:
//   # BEGIN Vardeck work item: Vardeck - daily.job
//   # Application: /opt/vardeck/vardeck
//   # Parameters: daily
//   # Working folder: /opt/vardeck/
//   # Comment: Backup task for database: employee
//   # Account:
//   # Trigger: weekly on Mon,Wed,Fri at 08:00 from 2026-12-12
//   0 8 * * 1,3,5 cd '/opt/vardeck/' && exec '/opt/vardeck/vardeck' 'daily'
//   # END Vardeck work item: Vardeck - daily.job
// Each text follows "Key:" after one blank (nothing for an empty text), with
// "\" written as "\\" and bytes below 0x20 and 0x7F as "\xHH". The field lines
// may come in any order; the trigger line is read in exactly the form shown;
// the job line must be the one CronLine makes of the fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scheduler/work_item.h"

namespace platform {

// A line that opens or closes a block, with the name it carries.
struct BlockMarker {
  bool begins = false;
  std::string name;
};

// The marker that line is, or none. Throws SchedulerError for a marker
// whose name cannot be read.
std::optional<BlockMarker> ReadBlockMarker(std::string_view line);

// The block's lines, each ending in a line break. The item must be storable.
std::string RenderWorkItemBlock(const WorkItem& item);

// A block read back: its item, or why it cannot be read.
struct ParsedBlock {
  std::optional<WorkItem> item;
  std::string fault;
};

// Reads the lines between a block's markers (without their line breaks).
ParsedBlock ParseWorkItemBlock(const std::string& name, const std::vector<std::string_view>& lines);

}  // namespace platform

#pragma once
// A crontab's text split into the blocks of our work items and everything
// else. Text that is not one of our blocks is kept byte for byte, and so is a
// block that cannot be read until it is replaced or removed. A block without
// its end line, an end line without its block and two items of the same name
// make the whole table unreadable: the constructor throws SchedulerError.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scheduler/work_item.h"

namespace platform {

// One work item of the table: its item, or why its block cannot be read.
struct TableEntry {
  std::string name;
  std::optional<WorkItem> item;
  std::string fault;
};

class CrontabTable {
 public:
  explicit CrontabTable(std::string_view text);

  // The names of the work items, in the table's order.
  std::vector<std::string> Names() const;

  // The entry named name (see SameWorkItemName), or null.
  const TableEntry* Find(const std::string& name) const;

  // Replaces the block of the same name in its place, or appends a block.
  // A last line without its line break gets one first.
  void Put(const WorkItem& item);

  // Removes the block of that name; false when there is none.
  bool Remove(const std::string& name);

  std::string Text() const;

 private:
  struct Segment {
    std::string text;                 // the lines as they stand in the crontab
    std::optional<TableEntry> entry;  // set for our blocks
  };

  std::vector<Segment>::iterator FindSegment(const std::string& name);

  std::vector<Segment> segments_;
};

}  // namespace platform

/*
 * Shows a work item through the installed editor function, or prints it on the given stream when
 * none is installed. The installed editor lives in a function-local static that is only touched
 * under editor_lock. EditWorkItem copies it under the lock and calls the copy after the lock is
 * released, so an editor that blocks until the user closes it never holds up SetWorkItemEditor.
 */
#include "platform/scheduler/work_item_editor.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

namespace {

// Bit n of days names the nth day, with Sunday as 0: bits 1, 3 and 5 give "Monday, Wednesday,
// Friday". No set bit gives an empty string, and bits above 6 are ignored.
std::string Days(uint16_t days) {
  static constexpr std::array<const char*, 7> names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
  std::string list;
  for (size_t day = 0; day < names.size(); ++day) {
    if (days & (1u << day)) {
      if (!list.empty()) list += ", ";
      list += names[day];
    }
  }
  return list;
}

std::mutex editor_lock;
WorkItemEditor& InstalledEditor() {
  static WorkItemEditor editor;
  return editor;
}

// Pads 0 to 9 with a leading zero, so 8 gives "08"; negative values and values from 10 up are
// written unchanged.
std::string TwoDigits(int value) { return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

void EditWorkItem(const WorkItem& item, std::ostream& out) {
  WorkItemEditor editor;
  {
    std::lock_guard<std::mutex> guard(editor_lock);
    editor = InstalledEditor();
  }
  if (editor) {
    editor(item);
    return;
  }
  out << "Work item: " << item.name << "\n"
      << "Application: " << item.application << "\n"
      << "Parameters: " << item.parameters << "\n"
      << "Working folder: " << item.working_directory << "\n"
      << "Comment: " << item.comment << "\n"
      << "Runs: every week on " << Days(item.trigger.days_of_the_week) << " at " << TwoDigits(item.trigger.start_hour)
      << ":" << TwoDigits(item.trigger.start_minute) << "\n";
  out.flush();
}

void SetWorkItemEditor(WorkItemEditor editor) {
  std::lock_guard<std::mutex> guard(editor_lock);
  InstalledEditor() = std::move(editor);
}

}  // namespace platform

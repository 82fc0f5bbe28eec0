#pragma once
// A scheduled work item: a program started with one parameter, in a working
// folder, by one weekly trigger. Its name is the one the scheduler knows it
// by, always ending in ".job".
#include <cstdint>
#include <string>

namespace platform {

// Days of the week of a weekly trigger; a trigger's days are an OR of these.
inline constexpr uint16_t TASK_SUNDAY = 0x01;
inline constexpr uint16_t TASK_MONDAY = 0x02;
inline constexpr uint16_t TASK_TUESDAY = 0x04;
inline constexpr uint16_t TASK_WEDNESDAY = 0x08;
inline constexpr uint16_t TASK_THURSDAY = 0x10;
inline constexpr uint16_t TASK_FRIDAY = 0x20;
inline constexpr uint16_t TASK_SATURDAY = 0x40;

// Every week on the given days at the start time (local time), from the
// begin date on.
struct WeeklyTrigger {
  uint16_t days_of_the_week = 0;
  int start_hour = 0;
  int start_minute = 0;
  int begin_year = 0;
  int begin_month = 0;
  int begin_day = 0;

  bool operator==(const WeeklyTrigger&) const = default;
};

struct WorkItem {
  std::string name;
  std::string application;        // path of the program
  std::string parameters;         // handed to the program as one argument, unsplit; none when empty
  std::string working_directory;  // the program starts there; unchanged when empty
  std::string comment;
  std::string account;  // kept with the item; the crontab's user runs it
  WeeklyTrigger trigger;

  bool operator==(const WorkItem&) const = default;
};

// The scheduler's name for a work item: name with ".job" appended unless it
// ends in it already (in any letter case).
std::string WorkItemFileName(const std::string& name);

// Why the item cannot be stored in a crontab ("its trigger names no day of
// the week", a zero byte in a text, an impossible time or date), or empty.
std::string WorkItemFault(const WorkItem& item);

// True when two work-item names name the same item: their file names are
// equal without regard to the case of ASCII letters.
bool SameWorkItemName(const std::string& a, const std::string& b);

}  // namespace platform

/*
 * Checks whether a work item can be stored, and gives names their ".job" form. WorkItemFault runs
 * its checks in a fixed order and returns the first fault's text. WorkItemFileName and
 * SameWorkItemName give the ".job" form that every lookup in the crontab compares.
 */
#include "platform/scheduler/work_item.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "platform/ascii_case.h"

namespace platform {

namespace {

// The fields end up in a text crontab and a shell command line, neither of which can carry a zero
// byte.
bool HasZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string TriggerFault(const WeeklyTrigger& trigger) {
  if (trigger.days_of_the_week == 0) return "its trigger names no day of the week";
  // 0x7F holds all seven day bits, Sunday to Saturday; any higher bit is no day.
  if (trigger.days_of_the_week > 0x7F) return "its trigger's days of the week are not days of the week";
  if (trigger.start_hour < 0 || trigger.start_hour > 23 || trigger.start_minute < 0 || trigger.start_minute > 59) {
    return "its trigger's start time is not a time of day";
  }
  // A negative month or day becomes a large unsigned value here, which ok() refuses. The checks
  // below also keep the year to four digits, so it fits the YYYYMMDD begin test. A 29 February
  // outside a leap year fails ok().
  std::chrono::year_month_day date{std::chrono::year(trigger.begin_year),
                                   std::chrono::month(static_cast<unsigned>(trigger.begin_month)),
                                   std::chrono::day(static_cast<unsigned>(trigger.begin_day))};
  if (trigger.begin_year < 1 || trigger.begin_year > 9999 || trigger.begin_month < 1 || trigger.begin_day < 1 ||
      !date.ok()) {
    return "its trigger's begin date is not a date";
  }
  return {};
}

}  // namespace

std::string WorkItemFault(const WorkItem& item) {
  const std::pair<const char*, const std::string*> texts[] = {{"name", &item.name},
                                                              {"application", &item.application},
                                                              {"parameters", &item.parameters},
                                                              {"working folder", &item.working_directory},
                                                              {"comment", &item.comment},
                                                              {"account", &item.account}};
  // The name is checked first, so a nameless item reports only that, whatever else is wrong.
  if (item.name.empty()) return "it has no name";
  for (const auto& [what, text] : texts) {
    if (HasZeroByte(*text)) return std::string("there is a zero byte in its ") + what;
  }
  return TriggerFault(item.trigger);
}

std::string WorkItemFileName(const std::string& name) {
  constexpr std::string_view extension = ".job";
  std::string_view text = name;
  // The suffix test ignores ASCII case, so "Backup.JOB" is kept as it is and "backup" becomes
  // "backup.job".
  if (text.size() >= extension.size() && EqualIgnoringCase(text.substr(text.size() - extension.size()), extension)) {
    return name;
  }
  return name + std::string(extension);
}

bool SameWorkItemName(const std::string& a, const std::string& b) {
  // Both names get ".job" first, so "backup" and "BACKUP.job" match.
  return EqualIgnoringCase(WorkItemFileName(a), WorkItemFileName(b));
}

}  // namespace platform

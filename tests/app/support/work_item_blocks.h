#pragma once
// Work item blocks of the user's crontab as the tests expect them: the one a
// backup task gets from this program, and one made by hand or by another copy.
#include <ctime>
#include <string>

namespace apptest {

// Today's local date as the block's trigger line writes it.
inline std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm today{};
  ::localtime_r(&now, &today);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &today);
  return text;
}

// The date of the block's trigger line as its cron line tests it: YYYYMMDD.
inline std::string Compact(const std::string& date) {
  std::string digits;
  for (char c : date)
    if (c != '-') digits += c;
  return digits;
}

// The block of task's work item as the program in folder (with its trailing
// "/") creates it.
inline std::string OurBlock(const std::string& folder, const std::string& task, const std::string& db, bool relaxed,
                            const std::string& date) {
  const std::string program = folder + "vardeck";
  const std::string name = "Vardeck - " + task + ".job";
  return "# BEGIN Vardeck work item: " + name + "\n# Application: " + program + "\n# Parameters: " + task +
         "\n# Working folder: " + folder + "\n# Comment: Backup task for database: " + db + "\n# Account:\n" +
         "# Trigger: weekly on " + (relaxed ? "Mon" : "Mon,Wed,Fri") + " at 08:00 from " + date + "\n" + "0 8 * * " +
         (relaxed ? "1" : "1,3,5") + " [ \"$(date +\\%Y\\%m\\%d)\" -ge " + Compact(date) + " ] && cd '" + folder + "' && exec '" + program + "' '" + task +
         "'\n# END Vardeck work item: " + name + "\n";
}

// A block that starts folder + program with parameters on Tuesdays.
inline std::string HandMadeBlock(const std::string& name, const std::string& folder, const std::string& program,
                                 const std::string& parameters) {
  return "# BEGIN Vardeck work item: " + name + "\n# Application: " + folder + program + "\n# Parameters: " +
         parameters + "\n# Working folder: " + folder + "\n# Comment: made by hand\n# Account:\n" +
         "# Trigger: weekly on Tue at 08:00 from 2026-01-06\n" + "0 8 * * 2 [ \"$(date +\\%Y\\%m\\%d)\" -ge 20260106 ] && cd '" + folder + "' && exec '" + folder +
         program + "' '" + parameters + "'\n# END Vardeck work item: " + name + "\n";
}

}  // namespace apptest

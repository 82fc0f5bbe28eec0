#pragma once
// The names of the locks that belong to one task. A lock is per settings
// file and per section as the file spells it: tasks of one name in two
// installations never meet, and names that differ only in case, which find
// one section, take one lock.
#include <string>

namespace app {

// The name of the lock that purpose ("task" for its runs, "backup error" for
// its failure notice) takes for the task TaskName of the settings file.
std::string TaskLockName(const std::string& purpose, const std::string& TaskName);

}  // namespace app

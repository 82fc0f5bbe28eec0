#pragma once
// Process-wide switches that the window and the file-manager verbs set before
// they start a backup run; every backup run clears all three at its end.
// All three are false at program start.
#include <atomic>

namespace app {

// The next run makes no test restore, even when its task asks for one.
extern std::atomic<bool> SkipRestoreTest;
// The next run sends no failure mail.
extern std::atomic<bool> SkipMail;
// The next run appends nothing to the backup log.
extern std::atomic<bool> SkipLogFile;

}  // namespace app

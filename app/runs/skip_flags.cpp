/*
 * Defines the three skip switches, each false until set.
 */
#include "app/runs/skip_flags.h"

namespace app {

std::atomic<bool> SkipRestoreTest{false};
std::atomic<bool> SkipMail{false};
std::atomic<bool> SkipLogFile{false};

}  // namespace app

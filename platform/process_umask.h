#pragma once
// The process's file-mode creation mask.
#include <sys/types.h>

namespace platform {

// The umask, read without changing it (other threads create files
// meanwhile); 022 when the system does not show it.
mode_t ProcessUmask();

}  // namespace platform

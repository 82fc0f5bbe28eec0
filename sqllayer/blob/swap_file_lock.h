#pragma once
// The process-wide lock of blob swap files: held while a swap file is
// written, while one is tested and read, and while a stale one is deleted.
// Recursive: saving a stream that is not loaded yet loads it first, which
// may test its swap file.
#include <mutex>

namespace sqllayer {

extern std::recursive_mutex SwapFileLock;

}  // namespace sqllayer

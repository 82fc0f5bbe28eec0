/*
 * Defines the one recursive mutex that every swap-file access shares.
 */
#include "sqllayer/blob/swap_file_lock.h"

namespace sqllayer {

std::recursive_mutex SwapFileLock;

}  // namespace sqllayer

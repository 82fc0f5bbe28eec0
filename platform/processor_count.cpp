/*
 * Counts the processors in the calling thread's affinity mask; when that call fails or counts
 * none, it falls back to the online count, then to 1.
 */
#include "platform/processor_count.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

unsigned UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace platform

/*
 * Reads steady_clock in milliseconds cut to 32 bits; spans use unsigned subtraction.
 */
#include "platform/tick_count.h"

#include <chrono>

namespace platform {

uint32_t GetTickCount() {
  auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

// For example, Start 4294967000 and a current count of 200 give 496.
uint32_t TicksElapsed(uint32_t Start, const TickClock& clock) { return clock() - Start; }

}  // namespace platform

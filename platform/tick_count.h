#pragma once
// The system's millisecond tick count: a monotonic clock in milliseconds cut
// to 32 bits, so it wraps to 0 after about 49.7 days. Spans between two
// counts are taken modulo 2^32, which keeps them right across the wrap.
#include <cstdint>
#include <functional>

namespace platform {

// Reads a tick count; tests give their own to drive time by hand.
using TickClock = std::function<uint32_t()>;

// Milliseconds of the monotonic clock, cut to 32 bits.
uint32_t GetTickCount();

// Milliseconds from the count Start to the clock's current count, modulo
// 2^32: a Start above the current count (the counter wrapped) gives
// now + 2^32 - Start.
uint32_t TicksElapsed(uint32_t Start, const TickClock& clock = GetTickCount);

}  // namespace platform

#pragma once
// Pseudo-random numbers from one process-wide engine, seeded from the clock
// when first used and shared under a lock, so any thread may draw.
#include <string>

namespace dbclient {

// At least `low` and below `high`; `low` itself when the range is empty,
// and the range from `high` up to `low` when the two are swapped.
int RandomInRange(int low, int high);
// Exactly `count` random decimal digits; empty for a count of 0 or less.
std::string RandomDigits(int count);

}  // namespace dbclient

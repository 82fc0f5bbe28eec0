/*
 * Draws pseudo-random integers and digit strings from one Mersenne Twister, created on first use
 * and shared under a mutex; RandomDigits builds its digits from repeated RandomInRange draws.
 */
#include "dbclient/values/random_digits.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>
#include <random>

namespace dbclient {

namespace {

struct TRandomSource {
  std::mutex lock;
  std::mt19937 engine{static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count())};
};

TRandomSource& Source() {
  // A function-local static is initialized once, even when threads reach it together.
  static TRandomSource source;
  return source;
}

}  // namespace

int RandomInRange(int low, int high) {
  if (low > high) std::swap(low, high);
  if (low == high) return low;
  // The upper bound high - 1 makes `high` exclusive: RandomInRange(0, 10) gives 0 to 9.
  std::uniform_int_distribution<int64_t> distribution(low, int64_t{high} - 1);
  TRandomSource& source = Source();
  // The lock guards the shared engine; the distribution is local to each call.
  std::lock_guard guard(source.lock);
  return static_cast<int>(distribution(source.engine));
}

std::string RandomDigits(int count) {
  std::string digits;
  if (count <= 0) return digits;
  auto wanted = static_cast<std::size_t>(count);
  while (digits.size() < wanted) digits += std::to_string(RandomInRange(0, INT_MAX));
  digits.resize(wanted);
  return digits;
}

}  // namespace dbclient

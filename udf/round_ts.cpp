// RoundTS: a timestamp rounded to a number of minutes.
//
// The moment is counted in whole seconds since 30 December 1899 00:00 (earlier
// moments negative on the same line) after the fraction of a second has been
// dropped, so the rounding is exact: a moment exactly halfway between two grid
// points goes to the even multiple of the interval.
#include <ib_util.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "udf/tovrik.h"

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr sys_days kDayZero{std::chrono::year{1899} / 12 / 30};
constexpr std::int64_t kFirstDay =
    (sys_days{std::chrono::year{1} / 1 / 1} - kDayZero).count();
constexpr std::int64_t kLastDay =
    (sys_days{std::chrono::year{9999} / 12 / 31} - kDayZero).count();

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t SecondsSinceDayZero(const std::tm& t) {
  sys_days day{std::chrono::year{t.tm_year + 1900} / (t.tm_mon + 1) / t.tm_mday};
  return (day - kDayZero).count() * kSecondsPerDay + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

// The multiple of interval nearest to moment; halves go to the even multiple.
std::int64_t RoundToGrid(std::int64_t moment, std::int64_t interval) {
  std::int64_t q = FloorDiv(moment, interval);
  std::int64_t twiceRest = 2 * (moment - q * interval);
  if (twiceRest > interval || (twiceRest == interval && q % 2 != 0)) ++q;
  return q * interval;
}

std::tm BrokenDown(std::int64_t moment) {
  std::int64_t days = FloorDiv(moment, kSecondsPerDay);
  auto seconds = static_cast<int>(moment - days * kSecondsPerDay);
  year_month_day date{kDayZero + std::chrono::days{days}};
  std::tm t{};
  t.tm_year = static_cast<int>(date.year()) - 1900;
  t.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  t.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  t.tm_hour = seconds / 3600;
  t.tm_min = seconds / 60 % 60;
  t.tm_sec = seconds % 60;
  return t;
}

}  // namespace

ISC_TIMESTAMP* RoundTS(const ISC_TIMESTAMP* t, const ISC_LONG* n) {
  if (!t || !n || (t->timestamp_date == 0 && t->timestamp_time == 0)) return nullptr;
  std::tm decoded{};
  isc_decode_timestamp(t, &decoded);
  std::int64_t moment = SecondsSinceDayZero(decoded);
  std::int64_t minutes = *n < 0 ? -static_cast<std::int64_t>(*n) : *n;
  if (minutes != 0) moment = RoundToGrid(moment, minutes * 60);
  std::int64_t day = FloorDiv(moment, kSecondsPerDay);
  if (day < kFirstDay || day > kLastDay) return nullptr;
  auto* result = static_cast<ISC_TIMESTAMP*>(ib_util_malloc(sizeof(ISC_TIMESTAMP)));
  if (!result) return nullptr;
  std::tm encoded = BrokenDown(moment);
  isc_encode_timestamp(&encoded, result);
  return result;
}

// tovrik's HexToInt, IntToHex, RoundTS and byte swaps called as the server
// calls them, on arbitrary texts and numbers.
//
// Input: one byte choosing the function, then its argument's bytes.
// - HexToInt: the text, in a buffer that ends with its terminating zero, and
//   once more in a buffer of 255 bytes without one (the function reads at
//   most 255 characters). One to sixteen significant hexadecimal digits give
//   their value, which IntToHex writes back; any other text gives 0.
// - IntToHex: 8 bytes of the number; the text holds upper-case digits and
//   reads back as the number.
// - RoundTS: 8 bytes of the timestamp and 4 of the minutes. A timestamp the
//   server can hold rounds to the nearest grid point, a whole second, or to
//   SQL NULL beyond the last day; any other one does no harm.
// - Swaps: 4 bytes; each swap undoes itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "udf/tovrik.h"

namespace {

constexpr size_t kHexTextLimit = 255;
constexpr int64_t kDayZero = 15018;  // 30 December 1899 in the server's day numbers
constexpr int64_t kFirstDay = -678575;  // 1 January 0001
constexpr int64_t kLastDay = 2973483;   // 31 December 9999
constexpr uint32_t kTicksPerDay = 864000000;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The text's digits in upper case without leading zeros, or empty when the
// text is not one to sixteen significant hexadecimal digits.
std::string Canonical(std::string_view text) {
  if (text.empty()) return {};
  for (char c : text)
    if (!IsHexDigit(c)) return {};
  const size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return "0";
  if (text.size() - first > 16) return {};
  std::string digits(text.substr(first));
  for (char& c : digits)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return digits;
}

void CheckHexToInt(const std::string& bytes) {
  auto terminated = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(terminated.get(), bytes.c_str(), bytes.size() + 1);
  const std::string_view text(terminated.get(), strnlen(terminated.get(), kHexTextLimit));
  const ISC_INT64 value = HexToInt(terminated.get());
  const std::string canonical = Canonical(text);
  if (canonical.empty()) {
    FUZZ_CHECK(value == 0);
  } else {
    FUZZ_CHECK(std::string(IntToHex(&value)) == canonical);
  }

  if (bytes.size() < kHexTextLimit || bytes.find('\0') < kHexTextLimit) return;
  auto unterminated = std::make_unique<char[]>(kHexTextLimit);
  std::memcpy(unterminated.get(), bytes.data(), kHexTextLimit);
  FUZZ_CHECK(HexToInt(unterminated.get()) == value);
}

void CheckIntToHex(ISC_INT64 value) {
  const char* text = IntToHex(&value);
  FUZZ_CHECK(text != nullptr);
  const std::string_view digits(text);
  FUZZ_CHECK(!digits.empty() && digits.size() <= 16);
  for (char c : digits) FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  FUZZ_CHECK(HexToInt(text) == value);
}

int64_t SecondsSinceDayZero(const ISC_TIMESTAMP& t) {
  return (int64_t{t.timestamp_date} - kDayZero) * 86400 + t.timestamp_time / ISC_TIME_SECONDS_PRECISION;
}

void CheckRoundTS(const ISC_TIMESTAMP& t, ISC_LONG minutes) {
  std::unique_ptr<ISC_TIMESTAMP, decltype(&std::free)> result(RoundTS(&t, &minutes), &std::free);
  const bool server_holds = t.timestamp_date >= kFirstDay && t.timestamp_date <= kLastDay &&
                            t.timestamp_time < kTicksPerDay && (t.timestamp_date != 0 || t.timestamp_time != 0);
  if (!server_holds) return;
  const int64_t interval = (minutes < 0 ? -int64_t{minutes} : int64_t{minutes}) * 60;
  const int64_t moment = SecondsSinceDayZero(t);
  if (!result) {
    // Only a grid point beyond the days the server can hold gives SQL NULL.
    const int64_t first = (kFirstDay - kDayZero) * 86400;
    const int64_t last = (kLastDay + 1 - kDayZero) * 86400 - 1;
    FUZZ_CHECK(2 * (moment - first) <= interval || 2 * (last - moment) <= interval);
    return;
  }
  FUZZ_CHECK(result->timestamp_date >= kFirstDay && result->timestamp_date <= kLastDay);
  FUZZ_CHECK(result->timestamp_time < kTicksPerDay && result->timestamp_time % ISC_TIME_SECONDS_PRECISION == 0);
  const int64_t rounded = SecondsSinceDayZero(*result);
  if (interval == 0) {
    FUZZ_CHECK(rounded == moment);
    return;
  }
  FUZZ_CHECK(rounded % interval == 0);
  FUZZ_CHECK(2 * (rounded > moment ? rounded - moment : moment - rounded) <= interval);
}

void CheckSwaps(ISC_LONG x) {
  const ISC_LONG s16 = Swap16(&x);
  FUZZ_CHECK(s16 >= 0 && s16 <= 0xFFFF);
  const ISC_LONG low = x & 0xFFFF;
  FUZZ_CHECK(Swap16(&s16) == low);
  const ISC_LONG s32s = Swap32s(&x);
  FUZZ_CHECK(Swap32(&x) == static_cast<ISC_INT64>(static_cast<uint32_t>(s32s)));
  FUZZ_CHECK(Swap32s(&s32s) == x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  switch (input.Byte() % 4) {
    case 0:
      CheckHexToInt(input.TakeRest());
      break;
    case 1:
      CheckIntToHex(static_cast<ISC_INT64>(input.Number(8)));
      break;
    case 2: {
      ISC_TIMESTAMP t;
      t.timestamp_date = static_cast<ISC_DATE>(input.Number(4));
      t.timestamp_time = static_cast<ISC_TIME>(input.Number(4));
      CheckRoundTS(t, static_cast<ISC_LONG>(input.Number(4)));
      break;
    }
    default:
      CheckSwaps(static_cast<ISC_LONG>(input.Number(4)));
      break;
  }
  return 0;
}

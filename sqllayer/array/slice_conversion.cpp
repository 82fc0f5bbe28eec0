/*
 * Converts between a database array slice buffer and variant array elements, one element per call
 * from the variant array walk. Both directions read their setup from the calling thread's
 * SliceConversionState: decoding steps Counter from Start, and encoding steps Position toward End.
 * Both size an element as the descriptor's length plus ExtraLength. Scaled integers use two tables
 * of powers of ten, dates and times go through the client library's encode and decode calls, and
 * fixed text is padded with blanks.
 */
#include "sqllayer/array/slice_conversion.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "dbclient/vd_errors.h"
#include "runtime/date_time.h"
#include "sqllayer/text/fixed_text.h"

namespace sqllayer {

// Each thread has its own state, so conversions on different threads share no positions or
// counters.
thread_local TSliceConversionState SliceConversionState;

namespace {

constexpr int kInvalidConversion = 33;
// The character set whose pad is a zero byte.
constexpr uint8_t kOctets = 1;

// 10^-n for reading scaled integers and 10^n as long double for writing them, each indexed by the
// decimal count 0 to 18.
constexpr double kNegativePowers[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8, 1e-9,
                                      1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L, 1e9L,
                                   1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};

// Keeps the index inside the 19-entry tables; a scale above 18 is treated as 18.
uint8_t ClampedDecimals(uint8_t decimals) { return decimals > 18 ? 18 : decimals; }

// memcpy lets values be read from and written to unaligned positions in the buffer.
template <class T>
T Load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// For example, raw 12345 with 2 decimals gives 12345 × 1e-2 = 123.45 as a Double.
runtime::Variant Scaled(int64_t raw, uint8_t decimals) {
  return runtime::Variant(static_cast<double>(raw) * kNegativePowers[ClampedDecimals(decimals)]);
}

// The element's value as an integer of the column, its scale applied and
// rounded to the nearest (ties to even); client error 33 outside [low, high].
int64_t ScaledInteger(const runtime::Variant& element, uint8_t decimals, int64_t low, int64_t high) {
  // For example, 0.125 with 2 decimals becomes 12.5 and rounds to 12.
  long double value = element.ToExtended();
  if (decimals > 0) value = std::nearbyint(value * kPowers[ClampedDecimals(decimals)]);
  else value = std::nearbyint(value);
  // The range test is negated so that a NaN, which fails both comparisons, is rejected too.
  if (!(value >= static_cast<long double>(low) && value <= static_cast<long double>(high))) {
    dbclient::RaiseClientError(kInvalidConversion);
  }
  return static_cast<int64_t>(value);
}

// The time of day in the client library's units of 1/10000 second.
int32_t Milliseconds(uint32_t encoded_time) { return static_cast<int32_t>(encoded_time % 10000 / 10); }

runtime::Variant DecodeDate(const std::tm& parts) {
  runtime::TDateTime date = 0;
  // A date the calendar rejects yields an Empty variant instead of raising.
  if (!runtime::TryEncodeDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, date)) return {};
  return runtime::Variant::FromDate(date);
}

runtime::Variant DecodeTime(const std::tm& parts, uint32_t encoded_time, bool& valid) {
  runtime::TDateTime time = 0;
  // Milliseconds keeps only the sub-second part: an encoded time ending in 6789 gives 678 ms.
  valid = runtime::TryEncodeTime(parts.tm_hour, parts.tm_min, parts.tm_sec, Milliseconds(encoded_time), time);
  return valid ? runtime::Variant::FromDate(time) : runtime::Variant();
}

runtime::Variant DecodeElement(const TSliceConversionState& state, const char* at) {
  const ISC_ARRAY_DESC& descriptor = state.Descriptor;
  dbclient::IClientLibrary& library = *state.ClientLibrary;
  switch (state.Kind) {
    case runtime::ftSmallint: {
      const auto raw = Load<int16_t>(at);
      // Without a scale, the raw integer keeps its own width's variant type; with one, it becomes
      // a Double.
      return state.Decimals > 0 ? Scaled(raw, state.Decimals) : runtime::Variant(raw);
    }
    case runtime::ftInteger: {
      const auto raw = Load<int32_t>(at);
      return state.Decimals > 0 ? Scaled(raw, state.Decimals) : runtime::Variant(raw);
    }
    case runtime::ftFloat:
      // A 4-byte element is read as single precision; any other length is read as a double.
      return descriptor.array_desc_length == sizeof(float) ? runtime::Variant(double{Load<float>(at)})
                                                           : runtime::Variant(Load<double>(at));
    case runtime::ftBCD:
      return Scaled(Load<int64_t>(at), state.Decimals);
    case runtime::ftDate: {
      const auto raw = Load<ISC_DATE>(at);
      std::tm parts{};
      library.isc_decode_sql_date(&raw, &parts);
      return DecodeDate(parts);
    }
    case runtime::ftTime: {
      const auto raw = Load<ISC_TIME>(at);
      std::tm parts{};
      library.isc_decode_sql_time(&raw, &parts);
      bool valid = false;
      return DecodeTime(parts, raw, valid);
    }
    case runtime::ftDateTime: {
      const auto raw = Load<ISC_QUAD>(at);
      std::tm parts{};
      library.isc_decode_date(&raw, &parts);
      runtime::Variant date = DecodeDate(parts);
      bool valid = false;
      runtime::Variant time = DecodeTime(parts, raw.gds_quad_low, valid);
      // If either half fails, the whole value is Empty.
      if (date.IsEmpty() || !valid) return {};
      const runtime::TDateTime day = date.ToDateTime();
      // The time fraction is added for days at or after zero and subtracted for days before it, so
      // day -2 with time 0.25 gives -2.25 and day 3 gives 3.25.
      return runtime::Variant::FromDate(day >= 0 ? day + time.ToDateTime() : day - time.ToDateTime());
    }
    case runtime::ftString: {
      // strnlen, bounded by the element's room, stops at the first NUL or at the element's end, so
      // a text that fills its element needs no NUL.
      const std::size_t room = descriptor.array_desc_length + static_cast<std::size_t>(state.ExtraLength);
      const std::string_view text(at, strnlen(at, room));
      // Only fixed text (no extra length) goes through FixedTextValue with its character set;
      // varying text is taken as read.
      return runtime::Variant(std::string(state.ExtraLength == 0 ? FixedTextValue(text, state.CharSetId) : text));
    }
    default:
      return {};
  }
}

void EncodeDateTime(const TSliceConversionState& state, const runtime::Variant& element, char* at) {
  const runtime::TDateParts date = runtime::DecodeDateTime(element.ToDateTime());
  std::tm parts{};
  parts.tm_year = date.Year - 1900;
  parts.tm_mon = date.Month - 1;
  parts.tm_mday = date.Day;
  parts.tm_hour = date.Hour;
  parts.tm_min = date.Minute;
  parts.tm_sec = date.Second;
  // Milliseconds go back to 1/10000-second units, which the tm fields give only in whole seconds:
  // 678 ms adds 6780 to the encoded value.
  const auto fraction = static_cast<ISC_ULONG>(date.Millisecond * 10);
  dbclient::IClientLibrary& library = *state.ClientLibrary;
  if (state.Kind == runtime::ftDate) {
    ISC_DATE encoded = 0;
    library.isc_encode_sql_date(&parts, &encoded);
    Store(at, encoded);
  } else if (state.Kind == runtime::ftTime) {
    ISC_TIME encoded = 0;
    library.isc_encode_sql_time(&parts, &encoded);
    Store(at, static_cast<ISC_TIME>(encoded + fraction));
  } else {
    ISC_QUAD encoded{};
    library.isc_encode_date(&parts, &encoded);
    // The low word of the quad holds the time of day, so the fraction is added there.
    encoded.gds_quad_low += fraction;
    Store(at, encoded);
  }
}

void EncodeText(const TSliceConversionState& state, const runtime::Variant& element, char* at) {
  // Null becomes a single NUL byte, which varying text reads back as an empty text.
  const std::string text = element.IsNull() ? std::string(1, '\0') : element.ToString();
  // Varying text keeps its NUL inside the element's room; fixed text fills
  // the element without one.
  if (text.size() > state.Descriptor.array_desc_length) dbclient::RaiseClientError(kInvalidConversion);
  std::memcpy(at, text.data(), text.size());
  // Only non-null fixed text is padded; for OCTETS or a Null element, the bytes after the copy
  // stay as they were.
  if (state.ExtraLength == 0 && !element.IsNull() && state.CharSetId != kOctets) {
    std::memset(at + text.size(), ' ', state.Descriptor.array_desc_length - text.size());
  }
}

}  // namespace

void DecodeSliceElement(const runtime::Variant&, TArrayIndex&, runtime::Variant& new_value, bool&) {
  TSliceConversionState& state = SliceConversionState;
  // With a descriptor length of 10 and ExtraLength 2, an element takes 12 bytes, and Counter 3
  // reads at Start + 36.
  const std::size_t size = state.Descriptor.array_desc_length + static_cast<std::size_t>(state.ExtraLength);
  const char* at = state.Start + size * static_cast<std::size_t>(state.Counter);
  // Counter advances even for an empty slice, so it always counts the elements visited.
  ++state.Counter;
  new_value = state.EmptySlice ? runtime::Variant::Null() : DecodeElement(state, at);
}

void EncodeSliceElement(const runtime::Variant& element, TArrayIndex&, int, bool&) {
  TSliceConversionState& state = SliceConversionState;
  const std::size_t size = state.Descriptor.array_desc_length + static_cast<std::size_t>(state.ExtraLength);
  // The remaining room is checked before anything is written, so the walk stops at the first
  // element that does not fit.
  if (static_cast<std::size_t>(state.End - state.Position) < size) dbclient::RaiseClientError(kInvalidConversion);
  char* at = state.Position;
  // Position moves on before the value is examined, so an Empty or Null element still takes its
  // slot and later elements stay aligned.
  state.Position += size;
  // Empty leaves the element's bytes untouched for every kind.
  if (element.IsEmpty()) return;
  const bool null = element.IsNull();
  switch (state.Kind) {
    case runtime::ftSmallint:
      if (!null) {
        Store(at, static_cast<int16_t>(ScaledInteger(element, state.Decimals, std::numeric_limits<int16_t>::min(),
                                                     std::numeric_limits<int16_t>::max())));
      }
      break;
    case runtime::ftInteger:
      if (!null) {
        Store(at, static_cast<int32_t>(ScaledInteger(element, state.Decimals, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max())));
      }
      break;
    case runtime::ftFloat:
      if (null) break;
      if (state.Descriptor.array_desc_length == sizeof(float)) {
        Store(at, static_cast<float>(element.ToDouble()));
      } else {
        Store(at, element.ToDouble());
      }
      break;
    case runtime::ftBCD:
      if (!null) {
        Store(at, ScaledInteger(element, state.Decimals, std::numeric_limits<int64_t>::min(),
                                std::numeric_limits<int64_t>::max()));
      }
      break;
    case runtime::ftDate:
    case runtime::ftTime:
    case runtime::ftDateTime:
      if (!null) EncodeDateTime(state, element, at);
      break;
    case runtime::ftString:
      // Text is encoded even when Null, which writes the NUL byte.
      EncodeText(state, element, at);
      break;
    default:
      break;
  }
}

}  // namespace sqllayer

/*
 * Adds the milliseconds of the second to the base class's text when ShowMsec is set and the field
 * has a value. Each GetText reads the raw stored value through GetData and passes the milliseconds
 * part to WithMilliseconds.
 */
#include "sqllayer/fields/time_fields.h"

#include <cmath>
#include <cstdio>

namespace sqllayer {

namespace {

// `text` followed by "." and three digits when `milliseconds` is not 0.
std::string WithMilliseconds(std::string text, int64_t milliseconds) {
  if (milliseconds == 0) return text;
  char digits[8];
  // Milliseconds are 0..999, so "." and three digits plus NUL fit in 8 bytes.
  std::snprintf(digits, sizeof digits, ".%03d", static_cast<int>(milliseconds));
  return text + digits;
}

}  // namespace

TVdTimeField::TVdTimeField(runtime::TComponent* owner) : runtime::TTimeField(owner) {}

std::string TVdTimeField::GetText(bool display_text) const {
  std::string text = runtime::TTimeField::GetText(display_text);
  int32_t milliseconds = 0;
  // Without ShowMsec or without a value, the text is the base class's unchanged.
  if (!show_msec_ || !GetData(&milliseconds)) return text;
  // For example, a stored 45296005 gives 5, shown as ".005".
  return WithMilliseconds(std::move(text), milliseconds % 1000);
}

TVdDateTimeField::TVdDateTimeField(runtime::TComponent* owner) : runtime::TDateTimeField(owner) {}

std::string TVdDateTimeField::GetText(bool display_text) const {
  std::string text = runtime::TDateTimeField::GetText(display_text);
  double milliseconds = 0;
  if (!show_msec_ || !GetData(&milliseconds)) return text;
  // The stored double is rounded to a whole number before the remainders are taken; for example,
  // 12345.4 gives 12345, then 345, shown as ".345".
  const int64_t whole = std::llround(milliseconds);
  return WithMilliseconds(std::move(text), (whole % runtime::MSecsPerDay) % 1000);
}

}  // namespace sqllayer

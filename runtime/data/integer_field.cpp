/*
 * Integer fields check each new value against LowestValue and HighestValue before storing it.
 * Every setter ends in SetAsInteger and then the virtual WriteValue, and every getter starts from
 * ReadValue. TSmallintField overrides only that pair to keep 16 bits, and its default bounds
 * follow from DataSize.
 */
#include "runtime/data/integer_field.h"

#include <cmath>
#include <limits>

#include "runtime/number_text.h"

namespace runtime {

TIntegerField::TIntegerField(TComponent* owner, TFieldType data_type) : TField(owner, data_type) {}

bool TIntegerField::ReadValue(int32_t& value) const { return GetData(&value); }

void TIntegerField::WriteValue(int32_t value) { SetData(&value); }

int64_t TIntegerField::LowestValue() const {
  // Either bound being nonzero replaces the native range with the two set bounds: MinValue 0 and
  // MaxValue 10 give the range 0 to 10.
  if (min_value_ != 0 || max_value_ != 0) return min_value_;
  return DataSize() == 2 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
}

int64_t TIntegerField::HighestValue() const {
  if (min_value_ != 0 || max_value_ != 0) return max_value_;
  return DataSize() == 2 ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
}

std::string TIntegerField::AsString() const {
  int32_t value = 0;
  return ReadValue(value) ? std::to_string(value) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // The text is parsed as 64 bits, so a number beyond the 32-bit range is refused by the check
  // instead of wrapping in the cast; a Smallint given "40000" raises with -32768 to 32767.
  const int64_t number = StrToInt64(value);
  if (number < LowestValue() || number > HighestValue()) {
    RangeError(number, LowestValue(), HighestValue());
  }
  SetAsInteger(static_cast<int32_t>(number));
}

int32_t TIntegerField::AsInteger() const {
  int32_t value = 0;
  return ReadValue(value) ? value : 0;
}

void TIntegerField::SetAsInteger(int32_t value) {
  if (value < LowestValue() || value > HighestValue()) RangeError(value, LowestValue(), HighestValue());
  WriteValue(value);
}

void TIntegerField::SetAsFloat(double value) {
  const double rounded = std::nearbyint(value);
  // The negated test also refuses NaN; the error shows the value before rounding.
  if (!(rounded >= LowestValue() && rounded <= HighestValue())) {
    RangeError(value, LowestValue(), HighestValue());
  }
  SetAsInteger(static_cast<int32_t>(rounded));
}

Variant TIntegerField::AsVariant() const {
  int32_t value = 0;
  return ReadValue(value) ? Variant(value) : Variant::Null();
}

void TIntegerField::SetVarValue(const Variant& value) {
  // As in SetAsString, the 64-bit value is checked before narrowing, so it cannot wrap.
  const int64_t number = value.ToInt64();
  if (number < LowestValue() || number > HighestValue()) {
    RangeError(number, LowestValue(), HighestValue());
  }
  SetAsInteger(static_cast<int32_t>(number));
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint) {}

bool TSmallintField::ReadValue(int32_t& value) const {
  int16_t stored = 0;
  if (!GetData(&stored)) return false;
  // The stored value is widened to 32 bits, so the base accessors work unchanged.
  value = stored;
  return true;
}

void TSmallintField::WriteValue(int32_t value) {
  const auto stored = static_cast<int16_t>(value);
  SetData(&stored);
}

}  // namespace runtime

/*
 * Stores a double and derives the other forms from it: texts through FloatToStr and StrToFloat,
 * integers by rounding with a range check, and currency from the double. SetAsFloat is where
 * MinValue and MaxValue are checked before storing.
 */
#include "runtime/data/float_field.h"

#include <cmath>

#include "runtime/number_text.h"

namespace runtime {

TFloatField::TFloatField(TComponent* owner) : TField(owner, ftFloat) {}

std::string TFloatField::AsString() const {
  double value = 0;
  return GetData(&value) ? FloatToStr(value) : std::string();
}

void TFloatField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
  } else {
    SetAsFloat(static_cast<double>(StrToFloat(value)));
  }
}

int32_t TFloatField::AsInteger() const {
  const double rounded = std::nearbyint(AsFloat());
  // The negated test also fails NaN; in the default rounding mode 2.5 gives 2.
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) RangeError(AsFloat(), INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(rounded);
}

double TFloatField::AsFloat() const {
  double value = 0;
  return GetData(&value) ? value : 0;
}

void TFloatField::SetAsFloat(double value) {
  // The bounds apply only when either is nonzero; with 0 and 100, both 150 and -5 raise.
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_)) {
    RangeError(value, min_value_, max_value_);
  }
  SetData(&value);
}

Currency TFloatField::AsCurrency() const { return Currency::FromExtended(AsFloat()); }

Variant TFloatField::AsVariant() const {
  double value = 0;
  return GetData(&value) ? Variant(value) : Variant::Null();
}

}  // namespace runtime

/*
 * Implements the BCD field's accessors over a TBcd stored in the dataset. Every setter except
 * SetAsBCD goes through a Currency, which CheckRange tests against MinValue and MaxValue before
 * CurrencyToBcd writes it back with at most four decimals. Getters read the stored BCD and convert
 * it with BcdToCurrency, so decimals beyond the fourth are rounded when read. A null field reads
 * as empty text, zero or a null variant.
 */
#include "runtime/data/bcd_field.h"

#include <cmath>

#include "runtime/data/bcd_currency.h"
#include "runtime/data/field_error.h"

namespace runtime {

TBCDField::TBCDField(TComponent* owner) : TField(owner, ftBCD) { SetSize(4); }

void TBCDField::CheckTypeSize(int size) const {
  if (size < 0 || size > 32) throw EFieldError("Invalid field size");
}

std::string TBCDField::AsString() const {
  TBcd value;
  return GetData(&value) ? BcdToStr(value) : std::string();
}

void TBCDField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
  } else {
    // The text is parsed with the locale separator and rounded to four decimals before storing, so
    // "1.23456" stores 1.2346.
    SetAsCurrency(BcdToCurrency(StrToBcd(value)));
  }
}

int32_t TBCDField::AsInteger() const {
  // Rounds to nearest in the default mode, halves to even: 2.5 gives 2 and 3.5 gives 4.
  const long double rounded = std::nearbyint(AsCurrency().ToExtended());
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) RangeError(rounded, INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(rounded);
}

void TBCDField::SetAsInteger(int32_t value) {
  // Widened before scaling, since INT32_MAX times 10000 does not fit in 32 bits.
  SetAsCurrency(Currency::FromRaw(int64_t{value} * Currency::kScale));
}

double TBCDField::AsFloat() const { return AsCurrency().ToDouble(); }

void TBCDField::SetAsFloat(double value) { SetAsCurrency(Currency::FromExtended(value)); }

Currency TBCDField::AsCurrency() const {
  TBcd value;
  return GetData(&value) ? BcdToCurrency(value) : Currency();
}

void TBCDField::CheckRange(Currency value) const {
  // Both bounds at zero mean no range check at all.
  if ((min_value_.Raw() != 0 || max_value_.Raw() != 0) && (value < min_value_ || value > max_value_)) {
    throw EFieldError(RangeErrorText(value.ToString(), min_value_.ToString(), max_value_.ToString()));
  }
}

void TBCDField::SetAsCurrency(Currency value) {
  CheckRange(value);
  const TBcd stored = CurrencyToBcd(value);
  SetData(&stored);
}

TBcd TBCDField::AsBCD() const {
  TBcd value;
  // A null field reads as the BCD zero, not as an empty value.
  return GetData(&value) ? value : StrToBcd("0");
}

// Stored as given: no range check and no rounding to four decimals.
void TBCDField::SetAsBCD(const TBcd& value) { SetData(&value); }

Variant TBCDField::AsVariant() const {
  TBcd value;
  return GetData(&value) ? Variant(BcdToCurrency(value)) : Variant::Null();
}

void TBCDField::SetVarValue(const Variant& value) { SetAsCurrency(value.ToCurrency()); }

}  // namespace runtime

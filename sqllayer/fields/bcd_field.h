#pragma once
// A decimal field of the layer that never rounds through a binary float when
// it stores or shows a value: its stored value is a signed 64-bit integer
// holding the number times 10^Size (Size 0 to 18 decimal places, 8 by
// default), and every conversion to and from currency, BCD, text and variant
// is exact scaled arithmetic on it. AsFloat and AsInteger pass through
// currency (four decimals), as the base does.
//
// The field reads its own integer in place (TField::StoredBytes); its
// dataset hands the TBcd of the number to GetData, and SetData hands it the
// integer.
//
// Range checking is on when MinValue or MaxValue is not 0: a currency amount
// is first rounded to Size places, then checked. A value whose scaled
// integer leaves the 64-bit range raises the range error. Errors of the
// currency setter (and of SetAsExtended) are raised again as a general error
// whose text is the field's qualified name (DataModule1.Field1), CR LF and
// the error's message, unless the field has an OnValidate handler (currency
// setter only).
//
// A calculated field behaves entirely as the base TBCDField.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dbclient/values/scaled_int64_text.h"
#include "runtime/data/bcd_field.h"
#include "runtime/data/data_set.h"
#include "runtime/format_settings.h"

namespace sqllayer {

class TVdBCDField : public runtime::TBCDField {
 public:
  explicit TVdBCDField(runtime::TComponent* owner = nullptr);

  // Sizes outside 0 to 18 have no exact 64-bit powers of ten.
  void CheckTypeSize(int size) const override;
  // 8, the stored integer, for every kind but calculated fields (lookup
  // fields too: the field moves nothing else).
  int DataSize() const override;
  // Kept for the field's definition; the field's own conversions do not use it.
  bool RoundByScale() const { return round_by_scale_; }
  void SetRoundByScale(bool value) { round_by_scale_ = value; }

  // Defined here, so that a caller holding the field's own class reads the
  // text without a call.
  std::string AsString() const final {
    if (Calculated()) return TBCDField::AsString();
    int64_t raw = 0;
    return ReadStoredInteger(raw) ? dbclient::ScaledInt64ToText(Size(), runtime::FormatSettings.DecimalSeparator, raw)
                                  : std::string();
  }
  // "" clears; on a BIGINT column the text is read exactly (an integer for
  // Size 0, else a BCD number); on other columns through currency.
  void SetAsString(const std::string& value) override;
  runtime::Currency AsCurrency() const override;
  void SetAsCurrency(runtime::Currency value) override;
  runtime::TBcd AsBCD() const override;
  void SetAsBCD(const runtime::TBcd& value) override;
  // Null; a 64-bit integer for Size 0, currency for Size 4, else a double.
  runtime::Variant AsVariant() const override;
  // DisplayFormat (or EditFormat for editing, when set) applied to the
  // exact digits; without a format the exact text, or for a `currency`
  // field the amount with the locale's currency decimals.
  std::string GetText(bool display_text) const override;
  // A BCD source hands over its value as text.
  void Assign(const runtime::TField& source) override;

  // The stored integer (for a calculated field its TBcd scaled to Size);
  // false when the field has no value.
  bool ReadScaledValue(int64_t& raw) const;
  // The value in ten-thousandths, rounded half to even; false without value.
  bool GetCurrencyValue(runtime::Currency& value) const;
  // raw / 10^Size; 0 without value.
  long double GetExtendedValue() const;
  // The integer part (truncated toward zero); 0 without value.
  int64_t GetAsInt64() const;
  void SetAsInt64(int64_t value);
  // Stores value × 10^Size rounded half to even.
  void SetAsExtended(long double value);
  // The SQL type of the dataset's column of this name without the null bit;
  // 480 (double) when there is no such column.
  int GetColumnSqlType() const;

 protected:
  void SetVarValue(const runtime::Variant& value) override;

 private:
  // The stored integer of a field that is not calculated, read in place
  // (the dataset keeps it as it is); false without value.
  bool ReadStoredInteger(int64_t& raw) const {
    const std::optional<std::string_view> stored = StoredBytes();
    if (!stored) return false;
    if (stored->size() >= sizeof raw) {
      std::memcpy(&raw, stored->data(), sizeof raw);
    } else {
      raw = 0;
      std::memcpy(&raw, stored->data(), stored->size());
    }
    return true;
  }
  // `raw` scaled from `places` to Size places; the range error when it
  // leaves 64 bits.
  int64_t ScaledToSize(int64_t raw, int places) const;
  // The number of `value` times 10^Size, rounded half to even; the range
  // error when it leaves 64 bits.
  int64_t RawOf(const runtime::TBcd& value) const;
  // raw / 10^Size in ten-thousandths, rounded half to even; the range error
  // beyond the currency range.
  runtime::Currency CurrencyOf(int64_t raw) const;
  // The range error of a value whose scaled integer leaves 64 bits; the
  // range shows the exact bounds of that integer in Size places.
  std::string OutOfRangeText(long double value) const;
  std::string OutOfRangeText(const std::string& value) const;
  // The owners' dotted names and the field's name.
  std::string QualifiedName() const;

  bool round_by_scale_ = true;
};

}  // namespace sqllayer

#pragma once
// A float field of the layer. On a 16- or 32-bit integer column with a scale
// (NUMERIC stored as SMALLINT or INTEGER), a value is refused with the range
// error unless round(value × 10^-scale) fits the column's integer
// (−32768..32767 or −2^31..2^31−1), whether the column is nullable or not.
// With RoundByScale (the default) a data field stores the value rounded to
// its column's decimals, a calculated one to 15 decimals. Texts never have
// leading or trailing blanks.
#include "runtime/data/float_field.h"

namespace sqllayer {

class TVdFloatField : public runtime::TFloatField {
 public:
  explicit TVdFloatField(runtime::TComponent* owner = nullptr);

  bool RoundByScale() const { return round_by_scale_; }
  void SetRoundByScale(bool value) { round_by_scale_ = value; }
  // The column's scale (0 or negative) for a data field, −15 for the other
  // kinds; 0 for a field outside the layer's dataset.
  int GetScale() const;

  void SetAsFloat(double value) override;
  std::string GetText(bool display_text) const override;

 private:
  void CheckColumnRange(double value) const;

  bool round_by_scale_ = true;
};

}  // namespace sqllayer

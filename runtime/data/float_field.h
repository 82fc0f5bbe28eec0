#pragma once
// A double-precision field. With MinValue or MaxValue not 0, values outside
// them raise the range error. `currency` marks a money amount (the layer's
// fields show it in the locale's currency decimals).
#include "runtime/data/field.h"

namespace runtime {

class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner = nullptr);

  int DataSize() const override { return 8; }
  double MinValue() const { return min_value_; }
  void SetMinValue(double value) { min_value_ = value; }
  double MaxValue() const { return max_value_; }
  void SetMaxValue(double value) { max_value_ = value; }
  bool currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsFloat(value); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override { SetAsFloat(value.ToDouble()); }
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override { SetAsFloat(value.ToDouble()); }

 private:
  double min_value_ = 0;
  double max_value_ = 0;
  bool currency_ = false;
};

}  // namespace runtime

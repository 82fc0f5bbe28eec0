#pragma once
// A decimal field holding a BCD value with Size decimal places (default 4,
// at most 32). Its setters go through a currency amount (four decimals);
// with MinValue or MaxValue not 0, amounts outside them raise the range
// error.
#include "runtime/data/field.h"

namespace runtime {

class TBCDField : public TField {
 public:
  explicit TBCDField(TComponent* owner = nullptr);

  void CheckTypeSize(int size) const override;
  int DataSize() const override { return static_cast<int>(sizeof(TBcd)); }
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  Currency MinValue() const { return min_value_; }
  void SetMinValue(Currency value) { min_value_ = value; }
  Currency MaxValue() const { return max_value_; }
  void SetMaxValue(Currency value) { max_value_ = value; }
  bool currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override;
  // The range error when range checking is on and `value` lies outside it.
  void CheckRange(Currency value) const;

 private:
  int precision_ = 0;
  Currency min_value_;
  Currency max_value_;
  bool currency_ = false;
};

}  // namespace runtime

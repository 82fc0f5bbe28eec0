#pragma once
// Integer fields: TIntegerField keeps a 32-bit value, TSmallintField a 16-bit
// one. With MinValue or MaxValue not 0, values outside them raise the range
// error; values outside the native type always do.
#include "runtime/data/field.h"

namespace runtime {

class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner = nullptr, TFieldType data_type = ftInteger);

  int DataSize() const override { return 4; }
  int32_t MinValue() const { return min_value_; }
  void SetMinValue(int32_t value) { min_value_ = value; }
  int32_t MaxValue() const { return max_value_; }
  void SetMaxValue(int32_t value) { max_value_ = value; }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;
  double AsFloat() const override { return AsInteger(); }
  void SetAsFloat(double value) override;
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override;
  // The stored value; false when null.
  virtual bool ReadValue(int32_t& value) const;
  virtual void WriteValue(int32_t value);
  int64_t LowestValue() const;
  int64_t HighestValue() const;

 private:
  int32_t min_value_ = 0;
  int32_t max_value_ = 0;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner = nullptr);

  int DataSize() const override { return 2; }

 protected:
  bool ReadValue(int32_t& value) const override;
  void WriteValue(int32_t value) override;
};

}  // namespace runtime

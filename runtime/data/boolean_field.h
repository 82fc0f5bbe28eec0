#pragma once
// A Boolean field keeping a 16-bit value (non-zero is True). Its text is
// "True" or "False"; the text setter takes any non-empty beginning of either
// word without regard to case and refuses other texts with
// "'<text>' is not a valid boolean value for field '<DisplayName>'".
#include "runtime/data/field.h"

namespace runtime {

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner = nullptr);

  int DataSize() const override { return 2; }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
  void SetAsInteger(int32_t value) override { SetAsBoolean(value != 0); }
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override { SetAsBoolean(value.ToBoolean()); }
};

}  // namespace runtime

#pragma once
// A text field of at most Size bytes (default 20), kept NUL-terminated in
// Size + 1 bytes; longer texts are cut to Size bytes. A negative size is
// refused.
#include "runtime/data/field.h"

namespace runtime {

class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner = nullptr);

  void CheckTypeSize(int size) const override;
  int DataSize() const override { return Size() + 1; }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsString(std::to_string(value)); }
  double AsFloat() const override;
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override { SetAsString(value.ToString()); }
  // The stored text; false when null.
  bool ReadText(std::string& text) const;
};

}  // namespace runtime

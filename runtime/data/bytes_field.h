#pragma once
// A field of exactly Size bytes; its text and variant are those bytes.
#include "runtime/data/field.h"

namespace runtime {

class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner = nullptr, int size = 16);

  void CheckTypeSize(int size) const override;
  int DataSize() const override { return Size(); }

  std::string AsString() const override;
  // Takes the first Size bytes, filling the rest with zero bytes.
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override { SetAsString(value.ToString()); }
};

}  // namespace runtime

#pragma once
// Fields of values of any length, kept by the dataset as bytes: TBlobField
// (binary; its variant is the byte text), TMemoField (text). A value of no
// bytes is a value, not null.
#include "runtime/data/field.h"

namespace runtime {

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner = nullptr, TFieldType data_type = ftBlob);

  int DataSize() const override { return 0; }
  // Bytes of the value; 0 when null.
  int64_t BlobSize() const;
  bool IsNull() const override;
  void Clear() override;

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

 protected:
  void SetVarValue(const Variant& value) override { SetAsString(value.ToString()); }
  // The stored bytes; false when null.
  bool ReadBytes(std::string& value) const;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner = nullptr);
};

}  // namespace runtime

#pragma once
// The layer's blob field. With IsClientField (off by default) the field is
// null exactly when its blob holds no bytes, as a blob made on the client
// has a body but no identifier; without it the base test holds. Its variant
// is Null whenever the field is null.
#include "runtime/data/blob_fields.h"

namespace sqllayer {

class TVdBlobField : public runtime::TBlobField {
 public:
  explicit TVdBlobField(runtime::TComponent* owner = nullptr) : runtime::TBlobField(owner) {}

  bool IsClientField() const { return is_client_field_; }
  void SetIsClientField(bool value) { is_client_field_ = value; }

  bool IsNull() const override { return is_client_field_ ? BlobSize() == 0 : runtime::TBlobField::IsNull(); }
  runtime::Variant AsVariant() const override {
    return IsNull() ? runtime::Variant::Null() : runtime::TBlobField::AsVariant();
  }

 private:
  bool is_client_field_ = false;
};

}  // namespace sqllayer

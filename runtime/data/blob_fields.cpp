/*
 * Implements blob and memo fields on the dataset's blob calls. Each read copies the whole stored
 * value out through GetBlobData. Each write replaces it through SetBlobData, where a null pointer
 * means null.
 */
#include "runtime/data/blob_fields.h"

#include "runtime/data/data_set.h"
#include "runtime/data/field_error.h"

namespace runtime {

TBlobField::TBlobField(TComponent* owner, TFieldType data_type) : TField(owner, data_type) {}

bool TBlobField::ReadBytes(std::string& value) const {
  // A field that belongs to no dataset reads as null.
  return DataSet() != nullptr && DataSet()->GetBlobData(*this, value);
}

int64_t TBlobField::BlobSize() const {
  std::string value;
  // The whole value is copied just to measure it; null gives 0.
  ReadBytes(value);
  return static_cast<int64_t>(value.size());
}

bool TBlobField::IsNull() const {
  std::string value;
  return !ReadBytes(value);
}

void TBlobField::Clear() {
  // Only data and internal-calc fields are cleared; other kinds return without a change.
  if (FieldKind() != fkData && FieldKind() != fkInternalCalc) return;
  if (DataSet() == nullptr) throw EFieldError("Field '" + DisplayName() + "' has no dataset");
  DataSet()->SetBlobData(*this, nullptr);
}

std::string TBlobField::AsString() const {
  std::string value;
  ReadBytes(value);
  return value;
}

void TBlobField::SetAsString(const std::string& value) {
  if (DataSet() == nullptr) throw EFieldError("Field '" + DisplayName() + "' has no dataset");
  // OnValidate runs before storing, so a handler that throws leaves the stored value as it was.
  if (OnValidate) OnValidate(*this);
  DataSet()->SetBlobData(*this, &value);
}

Variant TBlobField::AsVariant() const {
  std::string value;
  return ReadBytes(value) ? Variant(std::move(value)) : Variant::Null();
}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}

}  // namespace runtime

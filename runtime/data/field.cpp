/*
 * Base of every field: it keeps the field's settings and its link to a TDataSet, and moves values
 * to and from the dataset through GetData and SetData. Each typed accessor defaults to raising the
 * access error, so a derived field overrides only the forms it supports. SetAsVariant and Assign
 * route non-null values through SetVarValue, which derived fields override for their native type.
 */
#include "runtime/data/field.h"

#include "runtime/data/data_set.h"
#include "runtime/data/field_error.h"
#include "runtime/number_text.h"

namespace runtime {

TField::TField(TComponent* owner, TFieldType data_type) : TComponent(owner), data_type_(data_type) {}

// Detaching here removes the field from its dataset's Fields, so the dataset keeps no pointer to a
// destroyed field.
TField::~TField() { SetDataSet(nullptr); }

void TField::SetDataSet(TDataSet* data_set) {
  if (data_set == data_set_) return;
  if (data_set_ != nullptr) data_set_->RemoveField(*this);
  // The link is cleared before AddField, so if AddField raises, the field is left with no dataset
  // rather than still naming the one it has left.
  data_set_ = nullptr;
  // Attached only once the dataset has made room for the field.
  if (data_set != nullptr) data_set->AddField(*this);
  data_set_ = data_set;
}

const std::string& TField::DisplayName() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

void TField::SetSize(int size) {
  // The size is checked first, so a refused size leaves the current one in place.
  CheckTypeSize(size);
  size_ = size;
}

void TField::CheckTypeSize(int size) const {
  if (size != 0) throw EFieldError("Invalid field size");
}

bool TField::GetData(void* buffer) const {
  // Without a dataset the field reads as null.
  return data_set_ != nullptr && data_set_->GetFieldData(*this, buffer);
}

void TField::SetData(const void* buffer) {
  if (data_set_ == nullptr) throw EFieldError("Field '" + DisplayName() + "' has no dataset");
  // The handler runs before the dataset sees the value; if it raises, nothing is stored.
  if (OnValidate) OnValidate(*this);
  data_set_->SetFieldData(*this, buffer);
}

// A null buffer only asks whether a value exists, without copying it.
bool TField::IsNull() const { return !GetData(nullptr); }

void TField::Clear() {
  // Calculated, lookup and aggregate fields are left unchanged, without an error.
  if (field_kind_ == fkData || field_kind_ == fkInternalCalc) SetData(nullptr);
}

std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
Currency TField::AsCurrency() const { AccessError("Currency"); }
void TField::SetAsCurrency(Currency) { AccessError("Currency"); }
TBcd TField::AsBCD() const { AccessError("BCD"); }
void TField::SetAsBCD(const TBcd&) { AccessError("BCD"); }
Variant TField::AsVariant() const { AccessError("Variant"); }

void TField::SetAsVariant(const Variant& value) {
  // Both null and empty variants clear the field; only other variants reach SetVarValue, whose
  // base raises the Variant access error.
  if (value.IsNull() || value.IsEmpty()) {
    Clear();
  } else {
    SetVarValue(value);
  }
}

void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

std::string TField::GetText(bool) const { return AsString(); }

void TField::Assign(const TField& source) {
  if (source.IsNull()) {
    Clear();
  } else {
    // The value passes through a variant, so a source without AsVariant makes Assign raise that
    // access error.
    SetAsVariant(source.AsVariant());
  }
}

void TField::AccessError(const char* type_name) const {
  throw EFieldError("Cannot access field '" + DisplayName() + "' as type " + type_name);
}

void TField::RangeError(long double value, long double min, long double max) const {
  throw EFieldError(RangeErrorText(value, min, max));
}

std::string TField::RangeErrorText(long double value, long double min, long double max) const {
  // The value and both bounds are all written with FloatToStr.
  return RangeErrorText(FloatToStr(value), FloatToStr(min), FloatToStr(max));
}

std::string TField::RangeErrorText(const std::string& value, const std::string& min, const std::string& max) const {
  return value + " is not a valid value for field '" + DisplayName() + "'. The allowed range is " + min + " to " + max;
}

}  // namespace runtime

#pragma once
// The field of an array column. It stores the row's 8-byte array identifier;
// the array itself travels through the column's TVdArray, reached through
// the field's TVdSqlDataSet (ReadArrayValue, WriteArrayValue).
//
// Its text, for display and editing alike, is "(Array)" when null and
// "(ARRAY)" otherwise. AsVariant reads the whole array as a variant array:
// 0 without a dataset, False when the column has no array object. Setting
// AsVariant writes a new array through the update transaction while the
// dataset edits or inserts (Null clears the field) and does nothing
// otherwise or without a dataset.
#include "runtime/data/bytes_field.h"
#include "sqllayer/array/array_field_access.h"

namespace sqllayer {

class TVdArrayField : public runtime::TBytesField, public TArrayFieldAccess {
 public:
  explicit TVdArrayField(runtime::TComponent* owner = nullptr);

  int DataSize() const override { return Size(); }
  bool GetNativeData(void* buffer) const override { return GetData(buffer); }
  void SetNativeData(const void* buffer) override { SetData(buffer); }

  std::string GetText(bool display_text) const override;
  runtime::Variant AsVariant() const override;
  void SetAsVariant(const runtime::Variant& value) override;
};

}  // namespace sqllayer

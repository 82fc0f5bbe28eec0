/*
 * Reads and writes array values through the dataset operations ReadArrayValue and WriteArrayValue,
 * which need the field's TVdSqlDataSet. When DataSet is not one, AsVariant returns the int32 0 it
 * starts with and SetAsVariant does nothing.
 */
#include "sqllayer/fields/array_field.h"

#include <ibase.h>

#include "sqllayer/dataset/dataset_operations.h"
#include "sqllayer/dataset/sql_dataset.h"

namespace sqllayer {

TVdArrayField::TVdArrayField(runtime::TComponent* owner)
    : runtime::TBytesField(owner, static_cast<int>(sizeof(ISC_QUAD))) {}

std::string TVdArrayField::GetText(bool) const { return IsNull() ? "(Array)" : "(ARRAY)"; }

runtime::Variant TVdArrayField::AsVariant() const {
  runtime::Variant result{int32_t{0}};
  if (auto* data_set = dynamic_cast<TVdSqlDataSet*>(DataSet())) ReadArrayValue(*data_set, *this, result);
  return result;
}

void TVdArrayField::SetAsVariant(const runtime::Variant& value) {
  if (auto* data_set = dynamic_cast<TVdSqlDataSet*>(DataSet())) WriteArrayValue(*data_set, *this, value);
}

}  // namespace sqllayer

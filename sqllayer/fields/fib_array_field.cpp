/*
 * Gives the array field of TFIBSqlDataSet its text and variant access through ReadArrayValue and
 * WriteArrayValue. On any other dataset, or none, the variant stays the int32 0 and writes are
 * ignored.
 */
#include "sqllayer/fields/fib_array_field.h"

#include <ibase.h>

#include "sqllayer/dataset/dataset_operations.h"
#include "sqllayer/dataset/fib_sql_dataset.h"

namespace sqllayer {

TFIBArrayField::TFIBArrayField(runtime::TComponent* owner)
    : runtime::TBytesField(owner, static_cast<int>(sizeof(ISC_QUAD))) {}

std::string TFIBArrayField::GetText(bool) const { return IsNull() ? "(Array)" : "(ARRAY)"; }

runtime::Variant TFIBArrayField::AsVariant() const {
  runtime::Variant result{int32_t{0}};
  if (auto* data_set = dynamic_cast<TFIBSqlDataSet*>(DataSet())) ReadArrayValue(*data_set, *this, result);
  return result;
}

void TFIBArrayField::SetAsVariant(const runtime::Variant& value) {
  if (auto* data_set = dynamic_cast<TFIBSqlDataSet*>(DataSet())) WriteArrayValue(*data_set, *this, value);
}

}  // namespace sqllayer

#pragma once
// The field class for each kind of column: 16- and 32-bit integers without
// scale → TVdSmallIntField, TVdIntegerField; with scale, FLOAT and DOUBLE →
// float field; 64-bit integers → BCD field with Size = -scale; CHAR and
// VARCHAR → string field of Size = the column's length in bytes; text blobs →
// memo field with CharSetId the low byte of the column's scale; other blobs
// → TVdBlobField; BOOLEAN → TVdBooleanField; DATE, TIME, TIMESTAMP →
// TVdDateField, TVdTimeField, TVdDateTimeField; arrays → TVdArrayField.
#include <memory>

#include "runtime/data/field.h"
#include "runtime/data/field_def.h"

namespace sqllayer {

class TVdXSQLVAR;

// The definition of the column's field: its name, type and size. Client
// error 30 for a column of a type no field holds.
runtime::TFieldDef ColumnFieldDef(TVdXSQLVAR& column);
// A new field of the class that fits the column, named and sized as the
// column, owned by the caller.
std::unique_ptr<runtime::TField> CreateColumnField(TVdXSQLVAR& column, runtime::TComponent* owner);

}  // namespace sqllayer

#pragma once
// The data buffer and null indicator of an XSQLVAR record: heap blocks that
// the record's area owns, reached through the record's raw pointers.
#include <ibase.h>

#include <cstdint>
#include <optional>
#include <string>

namespace sqllayer {

// sqldata becomes a zeroed block of `size` bytes (none for 0).
void ResizeRecordData(XSQLVAR& record, uint32_t size);
// sqlind becomes a 2-byte block holding `value`.
void SetRecordIndicator(XSQLVAR& record, short value);
void FreeRecordIndicator(XSQLVAR& record);
void FreeRecordBuffers(XSQLVAR& record);

// The data buffer a record of its described type and length needs: length
// + 2 for varying text, at least 1 byte for fixed text, 1 for the null type;
// none for a type the layer does not know.
std::optional<uint32_t> DescribedDataSize(const XSQLVAR& record);

// The record's column name and table name (the fixed name fields up to the
// first NUL).
std::string SqlNameField(const XSQLVAR& record);
std::string RelationNameField(const XSQLVAR& record);

}  // namespace sqllayer

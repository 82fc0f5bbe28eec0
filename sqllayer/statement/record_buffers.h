#pragma once
// The data buffer and null indicator of an XSQLVAR record: heap blocks that
// the record's area owns, reached through the record's raw pointers.
#include <ibase.h>

#include <cstdint>

namespace sqllayer {

// sqldata becomes a zeroed block of `size` bytes (none for 0).
void ResizeRecordData(XSQLVAR& record, uint32_t size);
// sqlind becomes a 2-byte block holding `value`.
void SetRecordIndicator(XSQLVAR& record, short value);
void FreeRecordIndicator(XSQLVAR& record);
void FreeRecordBuffers(XSQLVAR& record);

}  // namespace sqllayer

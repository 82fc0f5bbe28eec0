/*
 * Allocates, grows and frees the heap blocks behind an XSQLVAR's data and null-indicator pointers.
 * It sizes the data block from the described type and reads the fixed name fields.
 */
#include "sqllayer/statement/record_buffers.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dbclient/grow_buffer.h"
#include "sqllayer/statement/sql_type_codes.h"

namespace sqllayer {

void ResizeRecordData(XSQLVAR& record, uint32_t size) {
  // The record's pointer is cleared while the HeapBlock holds the block. If GrowBuffer throws, the
  // record is left null rather than pointing at that block.
  dbclient::HeapBlock block(record.sqldata);
  record.sqldata = nullptr;
  dbclient::GrowBuffer(block, 0, size);
  record.sqldata = block.release();
}

void SetRecordIndicator(XSQLVAR& record, short value) {
  if (record.sqlind == nullptr) {
    // Allocated only on the first call; later calls only overwrite the value.
    record.sqlind = static_cast<ISC_SHORT*>(std::malloc(sizeof(ISC_SHORT)));
    if (record.sqlind == nullptr) throw std::bad_alloc();
  }
  *record.sqlind = value;
}

void FreeRecordIndicator(XSQLVAR& record) {
  std::free(record.sqlind);
  record.sqlind = nullptr;
}

void FreeRecordBuffers(XSQLVAR& record) {
  std::free(record.sqldata);
  record.sqldata = nullptr;
  FreeRecordIndicator(record);
}

std::optional<uint32_t> DescribedDataSize(const XSQLVAR& record) {
  // The low bit of sqltype marks a nullable column and is masked off. A nullable varying column
  // with sqllen 20 needs 22 bytes, including the 2-byte length.
  switch (record.sqltype & ~1) {
    case SQL_VARYING:
      return static_cast<uint32_t>(record.sqllen) + 2;
    case SQL_TEXT:
      return record.sqllen == 0 ? 1 : static_cast<uint32_t>(record.sqllen);
    case SQL_DOUBLE: case SQL_FLOAT: case SQL_LONG: case SQL_SHORT: case SQL_TIMESTAMP: case SQL_BLOB:
    case SQL_D_FLOAT: case SQL_ARRAY: case SQL_QUAD: case SQL_TYPE_TIME: case SQL_TYPE_DATE: case SQL_INT64:
    case kSqlBoolean16: case SQL_BOOLEAN:
      return static_cast<uint32_t>(record.sqllen);
    case SQL_NULL:  // "? IS NULL" carries no value
      return 1;
    default:
      return std::nullopt;
  }
}

std::string SqlNameField(const XSQLVAR& record) {
  // strnlen is bounded by the field size, so a name that fills the whole field without a NUL is
  // still read in full.
  return std::string(record.sqlname, strnlen(record.sqlname, sizeof record.sqlname));
}

std::string RelationNameField(const XSQLVAR& record) {
  return std::string(record.relname, strnlen(record.relname, sizeof record.relname));
}

}  // namespace sqllayer

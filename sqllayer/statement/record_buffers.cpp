#include "sqllayer/statement/record_buffers.h"

#include <cstdlib>
#include <new>

#include "dbclient/grow_buffer.h"

namespace sqllayer {

void ResizeRecordData(XSQLVAR& record, uint32_t size) {
  dbclient::HeapBlock block(record.sqldata);
  record.sqldata = nullptr;
  dbclient::GrowBuffer(block, 0, size);
  record.sqldata = block.release();
}

void SetRecordIndicator(XSQLVAR& record, short value) {
  if (record.sqlind == nullptr) {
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

}  // namespace sqllayer

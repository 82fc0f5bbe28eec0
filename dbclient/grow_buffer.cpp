#include "dbclient/grow_buffer.h"

#include <cstring>
#include <new>

namespace dbclient {

void GrowBuffer(HeapBlock& buffer, uint32_t old_size, uint32_t new_size) {
  if (new_size == 0) {
    buffer.reset();
    return;
  }
  if (!buffer) {
    // A cleared block from the allocator, which hands out large blocks as
    // fresh zero pages without clearing them again.
    void* block = std::calloc(new_size, 1);
    if (block == nullptr) throw std::bad_alloc();
    buffer.reset(static_cast<char*>(block));
    return;
  }
  void* block = std::realloc(buffer.get(), new_size);
  if (block == nullptr) throw std::bad_alloc();
  buffer.release();
  buffer.reset(static_cast<char*>(block));
  if (old_size < new_size) std::memset(buffer.get() + old_size, 0, new_size - old_size);
}

}  // namespace dbclient

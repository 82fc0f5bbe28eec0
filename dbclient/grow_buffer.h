#pragma once
// A heap block for parameter, start, output and data buffers, and the rule by
// which such a block changes its size.
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace dbclient {

struct HeapBlockFree {
  void operator()(char* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<char[], HeapBlockFree>;

// Makes `buffer` a block of new_size bytes that keeps its first
// min(old_size, new_size) bytes; when the block grows, the bytes from old_size
// to new_size - 1 are zeroed. A new_size of 0 leaves the buffer empty.
// Throws std::bad_alloc (buffer unchanged) when memory runs out.
void GrowBuffer(HeapBlock& buffer, uint32_t old_size, uint32_t new_size);

}  // namespace dbclient

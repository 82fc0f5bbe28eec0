#pragma once
// The flat data of a variant array written into a memory stream.
#include <cstdint>

#include "runtime/memory_stream.h"
#include "runtime/variant.h"

namespace dbclient {

// The stream becomes the element count of the array's first dimension times
// its element size, written from position 0; the result is its size. 0, and
// the stream untouched, when the value is no array, there is no stream or
// the first dimension is empty. An array of variants has no flat data: the
// stream becomes empty and the result is 0.
int64_t VariantArrayToStream(const runtime::Variant& value, runtime::TMemoryStream* stream);

}  // namespace dbclient

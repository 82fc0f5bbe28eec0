/*
 * Copies a variant array's raw element bytes into a memory stream.
 */
#include "dbclient/values/variant_array_stream.h"

#include "runtime/safe_array.h"

namespace dbclient {

int64_t VariantArrayToStream(const runtime::Variant& value, runtime::TMemoryStream* stream) {
  const runtime::SafeArray* array = value.ArrayValue();
  if (array == nullptr || stream == nullptr) return 0;
  // Widened to 64 bits before subtracting; bounds 1 to 3 give 3. Only the first dimension counts.
  auto first_count = static_cast<int64_t>(array->HighBound(1)) - array->LowBound(1) + 1;
  if (first_count <= 0) return 0;
  int64_t size = first_count * static_cast<int64_t>(array->ElementSize());
  stream->SetSize(size);
  stream->SetPosition(0);
  stream->WriteBuffer(array->Data().data(), size);
  return stream->Size();
}

}  // namespace dbclient

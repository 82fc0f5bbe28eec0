#pragma once
// The element routines that turn a slice buffer into the elements of a
// variant array and back, one element a call, in the walk order of the
// variant helpers. Their working state is the calling thread's
// SliceConversionState, which TVdArray fills before each walk.
//
// Elements have no null flag: Null and Empty write the zero encoding (for
// dates 17 November 1858). Scaled integers of every width apply the scale
// both ways; varying text is written as its bytes and a NUL and read up to
// the NUL. Fixed text is padded with blanks (OCTETS with zeros, its own pad)
// as the server pads it, and read up to a NUL as its characters
// (FixedTextValue). A text longer than its element, or more elements than
// the slice holds, raises client error 33 before anything is sent.
#include <ibase.h>

#include <cstdint>

#include "dbclient/client_library_interface.h"
#include "runtime/field_type.h"
#include "sqllayer/array/variant_array_walk.h"

namespace sqllayer {

struct TSliceConversionState {
  char* Position = nullptr;  // the next element to write
  char* Start = nullptr;
  char* End = nullptr;  // past the last element of the slice
  runtime::TFieldType Kind = runtime::ftUnknown;
  uint8_t Decimals = 0;
  int32_t ExtraLength = 0;  // 2 for varying text
  ISC_ARRAY_DESC Descriptor{};
  int32_t Counter = 0;  // elements read so far
  bool EmptySlice = false;
  dbclient::IClientLibrary* ClientLibrary = nullptr;
  uint8_t CharSetId = 0;  // of text elements as they travel
};

extern thread_local TSliceConversionState SliceConversionState;

// new_value := the element at Start + element size × Counter (Null for an
// empty slice, Empty for an unknown kind or a date the calendar rejects).
void DecodeSliceElement(const runtime::Variant& element, TArrayIndex& index, runtime::Variant& new_value,
                        bool& continue_walk);
// Writes the element at Position and advances it by one element.
void EncodeSliceElement(const runtime::Variant& element, TArrayIndex& index, int highest, bool& continue_walk);

}  // namespace sqllayer

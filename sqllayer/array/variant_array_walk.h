#pragma once
// Multi-dimensional variant arrays: creating one from bounds, reading and
// storing one element by an index list (dimension 1 first), and walking all
// elements in a fixed order, the last dimension varying fastest, while a
// routine sees each element.
//
// The walk keeps its current index in the calling thread's ArrayIndex, so a
// routine that receives only the element still knows where it stands. On one
// thread a walk is not re-entrant: a routine must not start another walk.
//
// Errors are runtime::EVariantError: "Variant is not an array.", "Variant
// array index out of bounds." and "Unable to create variant array."
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "runtime/safe_array.h"
#include "runtime/variant.h"

namespace sqllayer {

inline constexpr int kMaxArrayDimensions = 16;

// Entry k holds the index of dimension k+1; the entries past the used
// dimensions are 0.
using TArrayIndex = std::array<int32_t, kMaxArrayDimensions + 1>;
extern thread_local TArrayIndex ArrayIndex;

struct TArrayBounds {
  int32_t Lower = 0;
  int32_t Upper = 0;
};

// Makes `value` an array whose dimension k runs over bounds[k]; for a count
// outside 1 to 16 or an array that cannot be made, `value` stays unchanged.
void CreateVariantArray(std::span<const TArrayBounds> bounds, runtime::TVarType element_type, int dimension_count,
                        runtime::Variant& value);

runtime::Variant GetArrayElement(const runtime::Variant& array, std::span<const int32_t> indices);
// 8-bit text stored into an array of variants becomes wide text.
void PutArrayElement(runtime::Variant& array, const runtime::Variant& value, std::span<const int32_t> indices);

// ArrayIndex := the low bound of every dimension, 0 past them.
void ResetArrayIndex(const runtime::Variant& array);
// ArrayIndex := the next element's index; false once the last was passed.
bool NextArrayIndex(const runtime::Variant& array);

// routine(element, ArrayIndex, highest used entry, continue).
using TArrayElementRoutine =
    std::function<void(const runtime::Variant& element, TArrayIndex& index, int highest, bool& continue_walk)>;
// routine(element, ArrayIndex, new value, continue); the new value is stored
// into the element while continue stays true. One new-value variable serves
// the whole walk: it starts Empty and keeps what the routine left.
using TArrayUpdateRoutine = std::function<void(const runtime::Variant& element, TArrayIndex& index,
                                               runtime::Variant& new_value, bool& continue_walk)>;

// Nothing (false) for no routine or a value that is no array; otherwise the
// last continue flag.
bool ForEachArrayElement(const runtime::Variant& value, const TArrayElementRoutine& routine);
bool UpdateEachArrayElement(runtime::Variant& array, const TArrayUpdateRoutine& routine);

// `wide` becomes the wide-text form of the 8-bit text in `text`.
void StringToWideVariant(runtime::Variant& wide, const runtime::Variant& text);

// The array that the variant holds, followed through a reference; nullptr
// for a value that is no array.
runtime::SafeArray* ArrayStorageOf(runtime::Variant& value);
const runtime::SafeArray* ArrayStorageOf(const runtime::Variant& value);

}  // namespace sqllayer

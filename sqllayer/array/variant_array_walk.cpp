/*
 * Builds and walks variant arrays stored as runtime::SafeArray, keeping the walk's current index
 * in the thread-local ArrayIndex. ResetArrayIndex sets each entry to its dimension's low bound,
 * and NextArrayIndex advances the index like an odometer. Both walk functions call the routine at
 * each index and stop when it clears its continue flag or the index wraps. Writes into arrays of
 * variants turn 8-bit text into wide text, both in PutArrayElement and in the update walk.
 */
#include "sqllayer/array/variant_array_walk.h"

#include <vector>

#include "runtime/variant_error.h"

namespace sqllayer {

thread_local TArrayIndex ArrayIndex{};

namespace {

const runtime::SafeArray& RequireArray(const runtime::Variant& value) {
  const runtime::SafeArray* array = ArrayStorageOf(value);
  // Callers that need an array get kVarNotArray instead of a null pointer.
  if (array == nullptr) throw runtime::EVariantError(runtime::kVarNotArray);
  return *array;
}

std::span<const int32_t> UsedIndex(const runtime::SafeArray& array) {
  // Only the first DimensionCount entries are passed as the element's index; the rest of
  // ArrayIndex is ignored.
  return std::span<const int32_t>(ArrayIndex.data(), static_cast<std::size_t>(array.DimensionCount()));
}

}  // namespace

void CreateVariantArray(std::span<const TArrayBounds> bounds, runtime::TVarType element_type, int dimension_count,
                        runtime::Variant& value) {
  if (dimension_count < 1 || dimension_count > kMaxArrayDimensions ||
      static_cast<std::size_t>(dimension_count) > bounds.size()) {
    throw runtime::EVariantError(runtime::kVarArrayCreate);
  }
  std::vector<runtime::SafeArrayBound> dimensions;
  for (int k = 0; k < dimension_count; ++k) {
    // The count is computed in 64 bits, so Upper - Lower + 1 cannot overflow int32. Bounds 1 to 0
    // give an empty dimension, while 2 to 0 give -1 and raise.
    const int64_t count = int64_t{bounds[k].Upper} - bounds[k].Lower + 1;
    if (count < 0) throw runtime::EVariantError(runtime::kVarArrayCreate);
    dimensions.push_back({bounds[k].Lower, static_cast<uint32_t>(count)});
  }
  // value is assigned only after every check, so any raise leaves it as it was.
  value = runtime::Variant(runtime::SafeArray(element_type, std::move(dimensions)));
}

runtime::Variant GetArrayElement(const runtime::Variant& array, std::span<const int32_t> indices) {
  return RequireArray(array).GetElement(indices);
}

void PutArrayElement(runtime::Variant& array, const runtime::Variant& value, std::span<const int32_t> indices) {
  // Called only for its raise on a non-array; the mutable storage is fetched next.
  RequireArray(array);
  runtime::SafeArray& storage = *ArrayStorageOf(array);
  if (storage.ElementType() == runtime::varVariant && value.VarType() == runtime::varString) {
    runtime::Variant wide;
    StringToWideVariant(wide, value);
    storage.VariantAt(indices) = std::move(wide);
  } else if (storage.ElementType() == runtime::varVariant) {
    storage.VariantAt(indices) = value;
  } else {
    storage.PutElement(indices, value);
  }
}

void ResetArrayIndex(const runtime::Variant& array) {
  const runtime::SafeArray& storage = RequireArray(array);
  ArrayIndex.fill(0);
  // LowBound numbers dimensions from 1, hence k + 1.
  for (int k = 0; k < storage.DimensionCount(); ++k) ArrayIndex[static_cast<std::size_t>(k)] = storage.LowBound(k + 1);
}

bool NextArrayIndex(const runtime::Variant& array) {
  const runtime::SafeArray& storage = RequireArray(array);
  // For bounds [1..2][0..1], the order is (1,0), (1,1), (2,0), (2,1); after (2,1), every entry
  // wraps to its low bound and the result is false.
  for (int k = storage.DimensionCount() - 1; k >= 0; --k) {
    int32_t& index = ArrayIndex[static_cast<std::size_t>(k)];
    if (index < storage.HighBound(k + 1)) {
      ++index;
      return true;
    }
    index = storage.LowBound(k + 1);
  }
  return false;
}

bool ForEachArrayElement(const runtime::Variant& value, const TArrayElementRoutine& routine) {
  if (!routine || ArrayStorageOf(value) == nullptr) return false;
  const runtime::SafeArray& storage = *ArrayStorageOf(value);
  // An array with no elements returns false before ArrayIndex is touched.
  if (storage.ElementCount() == 0) return false;
  ResetArrayIndex(value);
  const int highest = storage.DimensionCount() - 1;
  bool continue_walk = true;
  do {
    const runtime::Variant element = storage.GetElement(UsedIndex(storage));
    // The flag is set back to true before each call, so the routine only has to clear it to stop.
    continue_walk = true;
    routine(element, ArrayIndex, highest, continue_walk);
  } while (continue_walk && NextArrayIndex(value));
  return continue_walk;
}

bool UpdateEachArrayElement(runtime::Variant& array, const TArrayUpdateRoutine& routine) {
  // Unlike ForEachArrayElement, a value that is no array raises here instead of returning false.
  const runtime::SafeArray& storage = RequireArray(array);
  if (!routine || storage.ElementCount() == 0) return false;
  ResetArrayIndex(array);
  runtime::Variant new_value;
  bool continue_walk = true;
  runtime::SafeArray& elements = *ArrayStorageOf(array);
  const bool of_variants = elements.ElementType() == runtime::varVariant;
  do {
    continue_walk = true;
    if (of_variants) {
      // The element is handed over in place; the routine only reads it.
      runtime::Variant& element = elements.VariantAt(UsedIndex(storage));
      routine(element, ArrayIndex, new_value, continue_walk);
      // Stopping skips the store, so the element keeps its value.
      if (!continue_walk) break;
      if (new_value.VarType() == runtime::varString) {
        StringToWideVariant(element, new_value);
      } else {
        element = new_value;
      }
    } else {
      const runtime::Variant element = storage.GetElement(UsedIndex(storage));
      routine(element, ArrayIndex, new_value, continue_walk);
      // The new value is stored through PutArrayElement, which hands it to the array's own element
      // store.
      if (continue_walk) PutArrayElement(array, new_value, UsedIndex(storage));
    }
  } while (continue_walk && NextArrayIndex(array));
  return continue_walk;
}

void StringToWideVariant(runtime::Variant& wide, const runtime::Variant& text) {
  wide = runtime::Variant(text.ToWideString());
}

// ArrayValue follows a by-reference variant to the array it refers to.
runtime::SafeArray* ArrayStorageOf(runtime::Variant& value) { return value.ArrayValue(); }

const runtime::SafeArray* ArrayStorageOf(const runtime::Variant& value) { return value.ArrayValue(); }

}  // namespace sqllayer

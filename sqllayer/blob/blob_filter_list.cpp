/*
 * Keeps blob filters in a vector ordered by subtype and looks them up by binary search. A list
 * made from unordered entries sorts itself on its first lookup, and RegisterFilter inserts at the
 * searched position so the order holds. GlobalBlobFilters holds the process-wide instance.
 */
#include "sqllayer/blob/blob_filter_list.h"

#include <algorithm>
#include <utility>

namespace sqllayer {

std::unique_ptr<TBlobFilterList> GlobalBlobFilters;

// Only an empty list starts marked sorted.
TBlobFilterList::TBlobFilterList(std::vector<BlobFilterEntry> filters)
    : filters_(std::move(filters)), sorted_(filters_.empty()) {}

void TBlobFilterList::SortFilters() {
  // Subtypes are compared, not subtracted: a difference of two 32-bit
  // subtypes can overflow.
  std::sort(filters_.begin(), filters_.end(),
            [](const BlobFilterEntry& a, const BlobFilterEntry& b) { return a.SubType < b.SubType; });
  sorted_ = true;
}

// A match sets low to it and high below it, so the loop stops there with that index. With no
// match, low ends at the insertion point; for example, subtypes -5, -3, -1 and sub_type -2 give
// false with 2.
bool TBlobFilterList::FindFilter(int32_t sub_type, int32_t& index) {
  if (filters_.empty()) {
    index = 0;
    return false;
  }
  if (!sorted_) SortFilters();
  int32_t low = 0;
  int32_t high = static_cast<int32_t>(filters_.size()) - 1;
  bool found = false;
  while (low <= high) {
    // Written this way so low + high cannot overflow.
    const int32_t middle = low + (high - low) / 2;
    const int32_t entry = filters_[static_cast<std::size_t>(middle)].SubType;
    if (entry < sub_type) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (entry == sub_type) {
        found = true;
        low = middle;
      }
    }
  }
  index = low;
  return found;
}

void TBlobFilterList::RegisterFilter(int32_t sub_type, TBlobFilterRoutine encode,
                                     TBlobFilterRoutine decode) {
  int32_t index = 0;
  if (FindFilter(sub_type, index)) {
    filters_[static_cast<std::size_t>(index)] = {sub_type, encode, decode};
    return;
  }
  // FindFilter has sorted the list, and inserting at its index keeps the order.
  filters_.insert(filters_.begin() + index, BlobFilterEntry{sub_type, encode, decode});
  sorted_ = true;
}

TBlobFilterRoutine TBlobFilterList::GetFilterRoutine(int32_t sub_type, bool encode) {
  int32_t index = 0;
  if (!FindFilter(sub_type, index)) return nullptr;
  const BlobFilterEntry& entry = filters_[static_cast<std::size_t>(index)];
  return encode ? entry.EncodeRoutine : entry.DecodeRoutine;
}

void TBlobFilterList::ApplyFilter(dbclient::HeapBlock& buffer, int32_t& size, int32_t sub_type,
                                  bool encode) {
  // Non-negative subtypes, empty bodies and null blocks are left untouched.
  if (sub_type >= 0 || size <= 0 || !buffer) return;
  if (TBlobFilterRoutine routine = GetFilterRoutine(sub_type, encode)) routine(buffer, size);
}

}  // namespace sqllayer

#include "sqllayer/statement/name_list.h"

#include <algorithm>
#include <bit>

#include "platform/ascii_case.h"

namespace sqllayer {

namespace {

constexpr std::size_t kFewestSlots = 16;

// FNV-1a over the letters folded to upper case, so that names equal but for
// case meet in one slot.
std::size_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(platform::AsciiUpper(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace

TNameList::TNameList(runtime::TDuplicates duplicates) {
  sorted_.SetSorted(true);
  sorted_.SetDuplicates(duplicates);
}

runtime::TStringList& TNameList::Sorted() {
  if (waiting_count_ == 0) return sorted_;
  const auto waiting_end = waiting_.begin() + static_cast<std::ptrdiff_t>(waiting_count_);
  if (waiting_count_ <= static_cast<std::size_t>(std::bit_width(sorted_.Count()))) {
    // A few names into a long list: each goes to its place, oldest first,
    // so that a later name stands before the equal earlier ones.
    for (auto entry = waiting_.begin(); entry != waiting_end; ++entry) sorted_.AddObject(entry->name, entry->object);
  } else {
    // Newest first and ahead of the sorted ones, so that the stable sort
    // puts every later name before the equal earlier ones.
    runtime::TStringList all;
    for (auto entry = waiting_end; entry != waiting_.begin();) {
      --entry;
      all.AddObject(entry->name, entry->object);
    }
    for (std::size_t i = 0; i < sorted_.Count(); ++i) all.AddObject(sorted_[i], sorted_.Objects(i));
    sorted_.Assign(all);
  }
  ForgetWaiting();
  return sorted_;
}

std::size_t TNameList::SlotOf(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = NameHash(name) & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot] == 0 || platform::EqualIgnoringCase(waiting_[slots_[slot] - 1].name, name)) return slot;
  }
}

const std::any* TNameList::Find(std::string_view name) const {
  if (waiting_count_ > 0) {
    const std::size_t slot = SlotOf(name);
    if (slots_[slot] != 0) return &waiting_[slots_[slot] - 1].object;
  }
  std::size_t entry = 0;
  return sorted_.Find(name, entry) ? &sorted_.Objects(entry) : nullptr;
}

void TNameList::Add(std::string name, std::any object) {
  if (sorted_.Duplicates() == runtime::TDuplicates::dupIgnore && Find(name) != nullptr) return;
  if (2 * (waiting_count_ + 1) > slots_.size()) Rehash(std::max(kFewestSlots, 2 * slots_.size()));
  const std::size_t slot = SlotOf(name);
  if (waiting_count_ == waiting_.size()) waiting_.emplace_back();
  Entry& entry = waiting_[waiting_count_];
  entry.name = std::move(name);
  entry.object = std::move(object);
  slots_[slot] = static_cast<uint32_t>(++waiting_count_);
}

void TNameList::Reserve(std::size_t count) {
  if (waiting_.size() < count) waiting_.resize(count);
  if (2 * count > slots_.size()) Rehash(std::bit_ceil(std::max(kFewestSlots, 2 * count)));
}

void TNameList::Rehash(std::size_t slot_count) {
  std::vector<uint32_t> slots(slot_count, 0);
  slots_.swap(slots);
  // Oldest first, so that the newest entry of a name keeps its slot.
  for (std::size_t i = 0; i < waiting_count_; ++i) slots_[SlotOf(waiting_[i].name)] = static_cast<uint32_t>(i + 1);
}

void TNameList::ForgetWaiting() {
  if (waiting_count_ == 0) return;
  std::fill(slots_.begin(), slots_.end(), 0);
  waiting_count_ = 0;
}

void TNameList::Clear() {
  sorted_.Clear();
  ForgetWaiting();
}

}  // namespace sqllayer

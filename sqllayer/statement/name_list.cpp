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
  if (waiting_.empty()) return sorted_;
  if (waiting_.size() <= static_cast<std::size_t>(std::bit_width(sorted_.Count()))) {
    // A few names into a long list: each goes to its place, oldest first,
    // so that a later name stands before the equal earlier ones.
    for (Entry& entry : waiting_) sorted_.AddObject(entry.name, entry.object);
  } else {
    // Newest first and ahead of the sorted ones, so that the stable sort
    // puts every later name before the equal earlier ones.
    runtime::TStringList all;
    for (auto entry = waiting_.rbegin(); entry != waiting_.rend(); ++entry) all.AddObject(entry->name, entry->object);
    for (std::size_t i = 0; i < sorted_.Count(); ++i) all.AddObject(sorted_[i], sorted_.Objects(i));
    sorted_.Assign(all);
  }
  waiting_.clear();
  slots_.clear();
  return sorted_;
}

std::size_t TNameList::SlotOf(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = NameHash(name) & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot] == 0 || platform::EqualIgnoringCase(waiting_[slots_[slot] - 1].name, name)) return slot;
  }
}

const std::any* TNameList::Find(std::string_view name) const {
  if (!waiting_.empty()) {
    const std::size_t slot = SlotOf(name);
    if (slots_[slot] != 0) return &waiting_[slots_[slot] - 1].object;
  }
  std::size_t entry = 0;
  return sorted_.Find(name, entry) ? &sorted_.Objects(entry) : nullptr;
}

void TNameList::Add(std::string name, std::any object) {
  if (sorted_.Duplicates() == runtime::TDuplicates::dupIgnore && Find(name) != nullptr) return;
  if (2 * (waiting_.size() + 1) > slots_.size()) Rehash(std::max(kFewestSlots, 2 * slots_.size()));
  const std::size_t slot = SlotOf(name);
  waiting_.push_back({std::move(name), std::move(object)});
  slots_[slot] = static_cast<uint32_t>(waiting_.size());
}

void TNameList::Rehash(std::size_t slot_count) {
  std::vector<uint32_t> slots(slot_count, 0);
  slots_.swap(slots);
  // Oldest first, so that the newest entry of a name keeps its slot.
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    slots_[SlotOf(waiting_[i].name)] = static_cast<uint32_t>(i + 1);
  }
}

void TNameList::Clear() {
  sorted_.Clear();
  waiting_.clear();
  slots_.clear();
}

}  // namespace sqllayer

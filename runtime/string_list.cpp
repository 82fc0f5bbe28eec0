/*
 * Keeps lines_ and objects_ as parallel vectors of equal length, changed together in each edit.
 * Every change runs Changing, then the edit, then Changed; the edit happens only after Changing
 * returns, so a throwing before-change handler leaves the list unchanged. A sorted list stays
 * ordered by CompareStrings, which both Find's binary search and AddObject's placement depend on.
 */
#include "runtime/string_list.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/ascii_case.h"

namespace runtime {

TStringList::TStringList(std::initializer_list<std::string> lines)
    : lines_(lines), objects_(lines_.size()) {}

// Handlers are not copied, so the new list starts with none.
TStringList::TStringList(const TStringList& other)
    : lines_(other.lines_),
      objects_(other.objects_),
      sorted_(other.sorted_),
      case_sensitive_(other.case_sensitive_),
      duplicates_(other.duplicates_) {}

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) Assign(other);
  return *this;
}

void TStringList::SetObject(std::size_t index, std::any object) {
  CheckIndex(index, lines_.size());
  Changing();
  objects_[index] = std::move(object);
  Changed();
}

std::size_t TStringList::Add(std::string line) { return AddObject(std::move(line), {}); }

std::size_t TStringList::AddObject(std::string line, std::any object) {
  std::size_t index = lines_.size();
  // Find yields the first equal line's index, so with dupAccept the new line goes in before its
  // equals. On an unsorted list, index stays at the end and no duplicate check runs.
  if (sorted_ && Find(line, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError)
      throw std::invalid_argument("String list does not allow duplicates");
  }
  InsertItem(index, std::move(line), std::move(object));
  return index;
}

void TStringList::Insert(std::size_t index, std::string line, std::any object) {
  RequireUnsorted();
  CheckIndex(index, lines_.size() + 1);
  InsertItem(index, std::move(line), std::move(object));
}

void TStringList::Set(std::size_t index, std::string line) {
  RequireUnsorted();
  CheckIndex(index, lines_.size());
  Changing();
  lines_[index] = std::move(line);
  Changed();
}

void TStringList::Delete(std::size_t index) {
  CheckIndex(index, lines_.size());
  Changing();
  auto offset = static_cast<std::ptrdiff_t>(index);
  lines_.erase(lines_.begin() + offset);
  objects_.erase(objects_.begin() + offset);
  Changed();
}

void TStringList::Clear() {
  if (lines_.empty()) return;
  Changing();
  lines_.clear();
  objects_.clear();
  Changed();
}

void TStringList::Assign(const TStringList& other) {
  // The copies are taken before Changing, so a failing copy or a refusing handler leaves this list
  // as it was, and assigning a list from itself works.
  std::vector<std::string> lines = other.lines_;
  std::vector<std::any> objects = other.objects_;
  Changing();
  lines_ = std::move(lines);
  objects_ = std::move(objects);
  // Calls SortItems rather than Sort, so the assignment reports one change instead of two nested
  // ones.
  if (sorted_) SortItems();
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sorts before setting the flag, so a handler that refuses the sort leaves the list unsorted.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool case_sensitive) {
  if (case_sensitive == case_sensitive_) return;
  case_sensitive_ = case_sensitive;
  if (!sorted_) return;
  try {
    Sort();
  } catch (...) {
    // Puts the old rule back if the handler refuses the re-sort, so the flag and the order never
    // disagree.
    case_sensitive_ = !case_sensitive;
    throw;
  }
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  if (!case_sensitive_) return platform::CompareIgnoringCase(a, b);
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool TStringList::Find(std::string_view line, std::size_t& index) const {
  std::size_t low = 0;
  std::size_t high = lines_.size();
  while (low < high) {
    // A lower-bound search: it moves past lines that compare below, so equal lines pull high down
    // and low ends on the first equal line. For a, b, b, c and the line b, low ends at 1.
    std::size_t middle = low + (high - low) / 2;
    if (CompareStrings(lines_[middle], line) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  index = low;
  return low < lines_.size() && CompareStrings(lines_[low], line) == 0;
}

int TStringList::IndexOf(std::string_view line) const {
  if (sorted_) {
    std::size_t index = 0;
    return Find(line, index) ? static_cast<int>(index) : -1;
  }
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (CompareStrings(lines_[i], line) == 0) return static_cast<int>(i);
  return -1;
}

void TStringList::Sort() {
  if (lines_.size() < 2) return;
  Changing();
  SortItems();
  Changed();
}

void TStringList::SortItems() {
  // Sorts an index permutation with a stable sort, so equal lines keep their relative order. It
  // then moves each line and its object together, keeping the two vectors aligned.
  std::vector<std::size_t> order(lines_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return CompareStrings(lines_[a], lines_[b]) < 0;
  });
  std::vector<std::string> lines;
  std::vector<std::any> objects;
  lines.reserve(order.size());
  objects.reserve(order.size());
  for (std::size_t i : order) {
    lines.push_back(std::move(lines_[i]));
    objects.push_back(std::move(objects_[i]));
  }
  lines_ = std::move(lines);
  objects_ = std::move(objects);
}

void TStringList::InsertItem(std::size_t index, std::string line, std::any object) {
  Changing();
  auto offset = static_cast<std::ptrdiff_t>(index);
  lines_.insert(lines_.begin() + offset, std::move(line));
  objects_.insert(objects_.begin() + offset, std::move(object));
  Changed();
}

void TStringList::CheckIndex(std::size_t index, std::size_t limit) const {
  if (index >= limit) throw std::out_of_range("List index out of bounds");
}

void TStringList::RequireUnsorted() const {
  if (sorted_) throw std::logic_error("Operation not allowed on sorted list");
}

void TStringList::Changing() const {
  if (on_changing_) on_changing_();
}

void TStringList::Changed() const {
  if (on_change_) on_change_();
}

}  // namespace runtime

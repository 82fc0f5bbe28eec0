#pragma once
// TNameList: a sorted list of names that ignores ASCII case, as a descriptor
// area keeps them, that takes any number of names without a sorted insert
// for each. Names added since the list was last handed out wait in their
// order of arrival, found through a hash of their letters folded to upper
// case; they join the list in one sort when it is handed out again. Filling
// in n names so costs n log n, not n squared.
//
// What Sorted hands out is the TStringList that adding every name in turn
// would have made: sorted, case ignored; with duplicates accepted a later
// name stands before the equal earlier ones, with duplicates ignored an
// equal name is not added. Find yields the object of the first equal entry
// of that order. A handed-out list may be changed (entries deleted); names
// added afterwards reach it when it is handed out again.
//
// Room for waiting names only grows, like the records of an area: Reserve
// makes it ahead, Clear keeps it for the next names.
#include <any>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/string_list.h"

namespace sqllayer {

class TNameList {
 public:
  // dupAccept or dupIgnore.
  explicit TNameList(runtime::TDuplicates duplicates);

  // The sorted list of every name.
  runtime::TStringList& Sorted();
  std::size_t Count() const { return sorted_.Count() + waiting_count_; }
  // The object of the first equal entry, or null; valid until the next Add.
  const std::any* Find(std::string_view name) const;
  void Add(std::string name, std::any object);
  // Room for `count` waiting names.
  void Reserve(std::size_t count);
  void Clear();

 private:
  struct Entry {
    std::string name;
    std::any object;
  };

  // The slot that holds the newest waiting entry of that name, or the free
  // slot where it would go.
  std::size_t SlotOf(std::string_view name) const;
  void Rehash(std::size_t slot_count);
  void ForgetWaiting();

  runtime::TStringList sorted_;
  // The first waiting_count_ entries wait, oldest first; all are newer than
  // sorted_. The entries after them are room.
  std::deque<Entry> waiting_;
  std::size_t waiting_count_ = 0;
  // Open addressing over the waiting entries: a used slot holds 1 + the
  // index of the newest waiting entry of one name, a free slot 0. At most
  // half are used.
  std::vector<uint32_t> slots_;
};

}  // namespace sqllayer

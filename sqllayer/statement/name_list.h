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
  std::size_t Count() const { return sorted_.Count() + waiting_.size(); }
  // The object of the first equal entry, or null; valid until the next Add.
  const std::any* Find(std::string_view name) const;
  void Add(std::string name, std::any object);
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

  runtime::TStringList sorted_;
  // Added since the last hand-out, oldest first; all newer than sorted_.
  std::deque<Entry> waiting_;
  // Open addressing over waiting_: a used slot holds 1 + the index of the
  // newest waiting entry of one name, a free slot 0. At most half are used.
  std::vector<uint32_t> slots_;
};

}  // namespace sqllayer

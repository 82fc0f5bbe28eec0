#pragma once
// Blob filters: pairs of routines, registered per blob subtype, that turn a
// blob body between the form the server stores and the form the application
// uses, entirely on the client. Only the user-defined subtypes (negative) are
// ever filtered.
//
// A routine receives the body's heap block and its size by reference; it may
// change the bytes in place or replace the block by one of another size and
// set the new size. The caller owns whatever block the routine leaves.
//
// Threads: a list built by RegisterFilter is always sorted, so lookups only
// read and may run on several threads at once. A list made from entries in
// any order sorts itself on its first lookup (or on SortFilters); sort it
// before lookups run on several threads. Registration must not run beside
// lookups.
#include <cstdint>
#include <memory>
#include <vector>

#include "dbclient/grow_buffer.h"

namespace sqllayer {

using TBlobFilterRoutine = void (*)(dbclient::HeapBlock& buffer, int32_t& size);

struct BlobFilterEntry {
  int32_t SubType = 0;
  TBlobFilterRoutine EncodeRoutine = nullptr;  // body -> stored form
  TBlobFilterRoutine DecodeRoutine = nullptr;  // stored form -> body
};

class TBlobFilterList {
 public:
  TBlobFilterList() = default;
  // Takes entries in any order (several of one subtype allowed); unsorted.
  explicit TBlobFilterList(std::vector<BlobFilterEntry> filters);

  const std::vector<BlobFilterEntry>& Filters() const { return filters_; }
  bool Sorted() const { return sorted_; }

  // Adds the routines for `sub_type` in sorted place; they replace those of
  // an entry with the same subtype.
  void RegisterFilter(int32_t sub_type, TBlobFilterRoutine encode, TBlobFilterRoutine decode);

  // Sorts first when needed. True with the index of the first entry of
  // `sub_type`; else false with the index where such an entry would stand.
  bool FindFilter(int32_t sub_type, int32_t& index);
  // The entry's encode (encode true) or decode routine; null without one.
  TBlobFilterRoutine GetFilterRoutine(int32_t sub_type, bool encode);
  // Runs the routine over the buffer, only for a negative subtype and a
  // non-empty body; otherwise does nothing.
  void ApplyFilter(dbclient::HeapBlock& buffer, int32_t& size, int32_t sub_type, bool encode);
  // Sorts the entries ascending by subtype.
  void SortFilters();

 private:
  std::vector<BlobFilterEntry> filters_;
  bool sorted_ = true;
};

// The process-wide list; empty until a program makes one, freed at exit.
extern std::unique_ptr<TBlobFilterList> GlobalBlobFilters;

}  // namespace sqllayer

/*
 * Sets up the collectors' sorted lists, and on destruction empties them under each collector's own
 * lock.
 */
#include "sqllayer/cache/metadata_collectors.h"

namespace sqllayer {

namespace {

// Sets the duplicate rule first, then turns sorting on, on a list that starts empty.
void MakeSorted(runtime::TStringList& list, runtime::TDuplicates duplicates) {
  list.SetDuplicates(duplicates);
  list.SetSorted(true);
}

}  // namespace

TVdTableInfoCollect::TVdTableInfoCollect(runtime::TComponent* owner) : runtime::TComponent(owner) {
  MakeSorted(names_, runtime::TDuplicates::dupAccept);
  MakeSorted(infos_, runtime::TDuplicates::dupAccept);
}

TVdTableInfoCollect::~TVdTableInfoCollect() {
  // The exclusive lock keeps any ReadLock holder from seeing the lists half cleared.
  std::unique_lock guard(lock_);
  infos_.Clear();
  names_.Clear();
}

TpDataSetInfoCollect::TpDataSetInfoCollect() { MakeSorted(infos_, runtime::TDuplicates::dupAccept); }

TpDataSetInfoCollect::~TpDataSetInfoCollect() {
  std::lock_guard guard(lock_);
  infos_.Clear();
}

// Procedure names ignore duplicates, so adding a name already present keeps one entry; the plain
// names list stays unsorted.
TpStoredProcCollect::TpStoredProcCollect() { MakeSorted(procedures_, runtime::TDuplicates::dupIgnore); }

TpErrorMessagesCollect::TpErrorMessagesCollect() { MakeSorted(messages_, runtime::TDuplicates::dupIgnore); }

TpErrorMessagesCollect::~TpErrorMessagesCollect() {
  std::unique_lock guard(lock_);
  messages_.Clear();
}

}  // namespace sqllayer

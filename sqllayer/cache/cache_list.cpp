/*
 * Creates an empty cache list; its destructor and Count both hold the list's own lock.
 */
#include "sqllayer/cache/cache_list.h"

namespace sqllayer {

TCacheList::TCacheList(runtime::TComponent* owner) : runtime::TComponent(owner) {}

TCacheList::~TCacheList() {
  std::lock_guard guard(lock_);
  entries_.clear();
}

std::size_t TCacheList::Count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace sqllayer

#pragma once
// The process-wide metadata containers, made when the library is loaded and
// freed when it is unloaded, each in a fixed order:
//   made:  the cache list; then the lock, the table, dataset, (plain list),
//          stored-procedure and error-message collectors;
//   freed: the error-message collector, the plain list, the dataset, the
//          stored-procedure and the table collectors, the lock; last the
//          cache list.
// They live in memory only: no cache is read from or kept in a system store.
#include <memory>
#include <mutex>

#include "runtime/string_list.h"
#include "sqllayer/cache/cache_list.h"
#include "sqllayer/cache/metadata_collectors.h"

namespace sqllayer {

class TMetadataCaches {
 public:
  TMetadataCaches();
  ~TMetadataCaches();
  TMetadataCaches(const TMetadataCaches&) = delete;
  TMetadataCaches& operator=(const TMetadataCaches&) = delete;

  TCacheList& CacheList() { return *cache_list_; }
  std::mutex& Lock() { return *lock_; }
  TVdTableInfoCollect& TableInfo() { return *table_info_; }
  TpDataSetInfoCollect& DataSetInfo() { return *data_set_info_; }
  runtime::TStringList& Names() { return *names_; }
  TpStoredProcCollect& StoredProcs() { return *stored_procs_; }
  TpErrorMessagesCollect& ErrorMessages() { return *error_messages_; }

 private:
  std::unique_ptr<TCacheList> cache_list_;
  std::unique_ptr<std::mutex> lock_;
  std::unique_ptr<TVdTableInfoCollect> table_info_;
  std::unique_ptr<TpDataSetInfoCollect> data_set_info_;
  std::unique_ptr<runtime::TStringList> names_;
  std::unique_ptr<TpStoredProcCollect> stored_procs_;
  std::unique_ptr<TpErrorMessagesCollect> error_messages_;
};

// The process-wide containers.
TMetadataCaches& MetadataCaches();

}  // namespace sqllayer

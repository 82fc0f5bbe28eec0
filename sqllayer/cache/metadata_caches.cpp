/*
 * Keeps the process-wide metadata containers in one namespace-scope object, reached through
 * MetadataCaches; the constructor builds them in member order.
 */
#include "sqllayer/cache/metadata_caches.h"

namespace sqllayer {

namespace {

TMetadataCaches metadata_caches;

}  // namespace

TMetadataCaches::TMetadataCaches()
    : cache_list_(std::make_unique<TCacheList>()),
      lock_(std::make_unique<std::mutex>()),
      table_info_(std::make_unique<TVdTableInfoCollect>()),
      data_set_info_(std::make_unique<TpDataSetInfoCollect>()),
      names_(std::make_unique<runtime::TStringList>()),
      stored_procs_(std::make_unique<TpStoredProcCollect>()),
      error_messages_(std::make_unique<TpErrorMessagesCollect>()) {}

TMetadataCaches::~TMetadataCaches() {
  // Resets explicitly so that the names list goes before the dataset and stored-procedure
  // collectors, which differs from reverse declaration order; the emptied pointers then free
  // nothing more.
  error_messages_.reset();
  names_.reset();
  data_set_info_.reset();
  stored_procs_.reset();
  table_info_.reset();
  lock_.reset();
  cache_list_.reset();
}

TMetadataCaches& MetadataCaches() { return metadata_caches; }

}  // namespace sqllayer

/*
 * Checks the process-wide TMetadataCaches that MetadataCaches() returns. Its containers must start
 * empty and without an owner, and each list must keep its sort and duplicate settings. The
 * table-info and error-message collections must lock as readers-writer locks. One template runs
 * that locking check for both collections.
 */
#include "sqllayer/cache/metadata_caches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace sqllayer {
namespace {

using namespace std::chrono_literals;

TEST(MetadataCachesTest, TheProcessWideContainersExistEmpty) {
  TMetadataCaches& caches = MetadataCaches();
  EXPECT_EQ(caches.CacheList().Count(), 0u);
  EXPECT_EQ(caches.CacheList().Owner(), nullptr);
  EXPECT_EQ(caches.TableInfo().Owner(), nullptr);
  EXPECT_EQ(caches.TableInfo().Names().Count() + caches.TableInfo().Infos().Count(), 0u);
  EXPECT_EQ(caches.DataSetInfo().Infos().Count(), 0u);
  EXPECT_EQ(caches.Names().Count(), 0u);
  EXPECT_EQ(caches.StoredProcs().Procedures().Count() + caches.StoredProcs().Names().Count(), 0u);
  EXPECT_EQ(caches.ErrorMessages().Messages().Count(), 0u);
  EXPECT_FALSE(caches.ErrorMessages().Validated());
  // try_lock succeeds only while nobody holds the lock, and the unlock leaves it free for the
  // following tests.
  EXPECT_TRUE(caches.Lock().try_lock());
  caches.Lock().unlock();
}

TEST(MetadataCachesTest, ListsKeepTheirSortAndDuplicateRules) {
  TMetadataCaches& caches = MetadataCaches();
  EXPECT_TRUE(caches.TableInfo().Infos().Sorted());
  EXPECT_EQ(caches.TableInfo().Infos().Duplicates(), runtime::TDuplicates::dupAccept);
  EXPECT_EQ(caches.DataSetInfo().Infos().Duplicates(), runtime::TDuplicates::dupAccept);
  EXPECT_TRUE(caches.StoredProcs().Procedures().Sorted());
  EXPECT_EQ(caches.StoredProcs().Procedures().Duplicates(), runtime::TDuplicates::dupIgnore);
  EXPECT_FALSE(caches.StoredProcs().Names().Sorted());
  EXPECT_EQ(caches.ErrorMessages().Messages().Duplicates(), runtime::TDuplicates::dupIgnore);
}

// Readers hold the lock together; a writer waits until the last reader is
// gone, and readers wait for the writer.
template <class Collect>
void ReadersShareAndAWriterExcludes(const Collect& collect) {
  // Collect needs const ReadLock and WriteLock returning lock objects. This first read lock stays
  // held while another thread takes a second one, which must be granted within two seconds.
  auto first = collect.ReadLock();
  auto second_reader = std::async(std::launch::async, [&] { return collect.ReadLock().owns_lock(); });
  ASSERT_EQ(second_reader.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(second_reader.get());

  std::atomic<bool> writing{false};
  auto writer = std::async(std::launch::async, [&] {
    auto write = collect.WriteLock();
    writing = true;
    std::this_thread::sleep_for(50ms);
    writing = false;
  });
  // After 50 ms the writer must still be waiting behind the first reader.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(writing);
  first.unlock();
  // Spin until the writer holds the lock or has already finished.
  while (!writing && writer.wait_for(1ms) != std::future_status::ready) {
  }
  // This read lock is granted only once the writer has released it, so writing is false again by
  // then.
  auto reader_after = collect.ReadLock();
  EXPECT_FALSE(writing);
  writer.get();
}

TEST(MetadataCachesTest, TableInfoLock) { ReadersShareAndAWriterExcludes(MetadataCaches().TableInfo()); }

TEST(MetadataCachesTest, ErrorMessagesLock) { ReadersShareAndAWriterExcludes(MetadataCaches().ErrorMessages()); }

}  // namespace
}  // namespace sqllayer

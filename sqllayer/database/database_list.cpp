#include "sqllayer/database/database_list.h"

#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "sqllayer/database/sql_database.h"

namespace sqllayer {

std::unique_ptr<TDatabaseList> DatabaseList = std::make_unique<TDatabaseList>();

namespace {

// Frees the list (closing what it holds) once; afterwards DatabaseList is
// empty and databases destroyed later leave it alone.
void ReleaseDatabaseList() { DatabaseList.reset(); }

// Frees the list when the library is unloaded, at the latest.
struct DatabaseListRelease {
  ~DatabaseListRelease() { ReleaseDatabaseList(); }
} database_list_release;

std::mutex arm_lock;
unsigned long long armed_loads = 0;

// How many shared objects the process has loaded so far; it only grows.
unsigned long long SharedObjectLoads() {
  unsigned long long loads = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t size, void* counter) {
        if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds)
          *static_cast<unsigned long long*>(counter) = info->dlpi_adds;
        return 1;
      },
      &loads);
  return loads;
}

}  // namespace

void ArmExitClose() {
  std::lock_guard guard(arm_lock);
  const unsigned long long loads = SharedObjectLoads();
  if (loads == armed_loads) return;
  std::atexit(ReleaseDatabaseList);
  armed_loads = loads;
}

TDatabaseList::~TDatabaseList() {
  std::lock_guard guard(lock_);
  const std::size_t count = databases_.size();
  for (std::size_t i = 0; i < count; ++i) databases_[i]->CloseAtExit();
}

void TDatabaseList::Add(TVdSqlDatabase* database) {
  std::lock_guard guard(lock_);
  databases_.push_back(database);
}

void TDatabaseList::Remove(TVdSqlDatabase* database) {
  std::lock_guard guard(lock_);
  std::erase(databases_, database);
}

std::size_t TDatabaseList::Count() const {
  std::lock_guard guard(lock_);
  return databases_.size();
}

void TDatabaseList::ForEach(const std::function<void(TVdSqlDatabase&)>& visit) const {
  std::lock_guard guard(lock_);
  for (TVdSqlDatabase* database : databases_) visit(*database);
}

}  // namespace sqllayer

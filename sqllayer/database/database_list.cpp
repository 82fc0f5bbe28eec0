#include "sqllayer/database/database_list.h"

#include <algorithm>

#include "sqllayer/database/fib_sql_database.h"

namespace sqllayer {

std::unique_ptr<TDatabaseList> DatabaseList = std::make_unique<TDatabaseList>();

namespace {

// Frees the list at exit, before DatabaseList itself goes, so databases
// destroyed later find it empty.
struct DatabaseListRelease {
  ~DatabaseListRelease() { DatabaseList.reset(); }
} database_list_release;

}  // namespace

TDatabaseList::~TDatabaseList() {
  std::lock_guard guard(lock_);
  const std::size_t count = databases_.size();
  for (std::size_t i = 0; i < count; ++i) databases_[i]->CloseAtExit();
}

void TDatabaseList::Add(TFIBSqlDatabase* database) {
  std::lock_guard guard(lock_);
  databases_.push_back(database);
}

void TDatabaseList::Remove(TFIBSqlDatabase* database) {
  std::lock_guard guard(lock_);
  std::erase(databases_, database);
}

std::size_t TDatabaseList::Count() const {
  std::lock_guard guard(lock_);
  return databases_.size();
}

void TDatabaseList::ForEach(const std::function<void(TFIBSqlDatabase&)>& visit) const {
  std::lock_guard guard(lock_);
  for (TFIBSqlDatabase* database : databases_) visit(*database);
}

}  // namespace sqllayer

#pragma once
// DatabaseList: every TVdSqlDatabase of the process, under its own lock. A
// database enters it when made and leaves it when destroyed. At process exit
// each database still in it is closed (CloseAtExit, errors dropped) and the
// list is freed; DatabaseList is empty from then on.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sqllayer {

class TVdSqlDatabase;

class TDatabaseList {
 public:
  TDatabaseList() = default;
  // Closes every database still listed.
  ~TDatabaseList();
  TDatabaseList(const TDatabaseList&) = delete;
  TDatabaseList& operator=(const TDatabaseList&) = delete;

  void Add(TVdSqlDatabase* database);
  void Remove(TVdSqlDatabase* database);
  std::size_t Count() const;
  // Runs `visit` for each database while holding the lock, so none of them
  // is destroyed meanwhile; `visit` must not make or destroy databases.
  void ForEach(const std::function<void(TVdSqlDatabase&)>& visit) const;

 private:
  mutable std::mutex lock_;
  std::vector<TVdSqlDatabase*> databases_;
};

extern std::unique_ptr<TDatabaseList> DatabaseList;

// Makes sure the exit close runs before the client libraries loaded so far
// are torn down at exit: a shared library loaded after the exit handler was
// registered is finalized first, so each attach arms the close again when
// the process has loaded a shared object since the last arming. (A client
// library, once loaded, is never unloaded, so the arming stays valid.)
void ArmExitClose();

}  // namespace sqllayer

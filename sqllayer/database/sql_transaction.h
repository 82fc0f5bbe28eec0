#pragma once
// TVdSqlTransaction: the layer's transaction component, over one or more
// attached databases that share one client library (the first database's
// binding makes the calls). The server's default transaction (concurrency,
// wait, read-write) is started.
//
// A transaction and its databases know each other: destroying either side
// takes it out of the other's list. Destruction rolls back a started
// transaction (errors dropped).
#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/component.h"
#include "runtime/worker_holder.h"

namespace sqllayer {

class TVdSqlDatabase;

class TVdSqlTransaction : public runtime::TComponent {
 public:
  explicit TVdSqlTransaction(runtime::TComponent* owner = nullptr);
  ~TVdSqlTransaction() override;

  // Adds `database` to Databases (once).
  void AddDatabase(TVdSqlDatabase& database);
  void RemoveDatabase(TVdSqlDatabase& database);
  std::size_t DatabaseCount() const { return databases_.size(); }
  // The database at `index` of Databases; std::out_of_range outside.
  TVdSqlDatabase& GetDatabaseAt(std::size_t index) const { return *databases_.at(index); }

  bool IsStarted() const { return tr_handle_ != 0; }
  // The number of the transaction's current start, 0 while not started.
  // Every start takes a new number, unique in the process, so a number
  // stands for one transaction from its start to its commit or rollback.
  uint64_t StartNumber() const { return IsStarted() ? start_number_ : 0; }
  isc_tr_handle TRHandle() const { return tr_handle_; }
  isc_tr_handle* TRHandleAddress() { return &tr_handle_; }

  // Starts the transaction on all its databases. Client error 16 when
  // started, 18 without databases, 12 for a database that is not attached;
  // the server's refusal raises EVdServerError.
  virtual void StartTransaction();
  // End a started transaction; client error 15 when it is not started.
  void Commit();
  void Rollback();

  // The check after every client call made for this transaction: restores
  // the default floating-point control, clears the ActivityFlag of every
  // database and its own, wakes an enabled WorkerHolder, and with `raise`
  // raises the status-vector error for a status above 0 (client error 18
  // when the transaction has no database). Returns the status.
  ISC_STATUS CheckTransactionCall(ISC_STATUS status, bool raise);
  // Starts a transaction read as active and not yet started; then, unless
  // started, starts it while designing or raises client error 15.
  void CheckInTransaction();

  // Starts the transaction when it was read as active from a stream.
  void Loaded() override;
  bool StreamedActive() const { return streamed_active_; }
  void SetStreamedActive(bool active) { streamed_active_ = active; }

  bool ActivityFlag() const { return activity_flag_; }
  void SetActivityFlag(bool active) { activity_flag_ = active; }
  runtime::TWorkerHolder* WorkerHolder() const { return worker_holder_; }
  void SetWorkerHolder(runtime::TWorkerHolder* holder) { worker_holder_ = holder; }

 private:
  friend class TVdSqlDatabase;

  void RequireStarted() const;
  // Rolls back, dropping any error; the handle is given up either way.
  void EndQuietly();

  bool activity_flag_ = false;
  std::vector<TVdSqlDatabase*> databases_;
  isc_tr_handle tr_handle_ = 0;
  uint64_t start_number_ = 0;
  bool streamed_active_ = false;
  runtime::TWorkerHolder* worker_holder_ = nullptr;
};

}  // namespace sqllayer

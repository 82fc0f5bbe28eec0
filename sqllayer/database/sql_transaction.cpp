/*
 * Implements the transaction component. It keeps a two-way link with its databases by updating
 * both lists together. It starts one server transaction over all attached databases with default
 * options, and ends it by commit, rollback or a quiet rollback. Every call goes through the first
 * database's client library and then through CheckTransactionCall. A component read from a stream
 * as active starts in Loaded.
 */
#include "sqllayer/database/sql_transaction.h"

#include <algorithm>
#include <atomic>

#include "dbclient/owner_chain.h"
#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "dbclient/signal_worker.h"
#include "platform/fpu_control.h"
#include "sqllayer/database/sql_database.h"

namespace sqllayer {

namespace {

// One database of a multi-database start: its handle and its transaction
// parameter block (the client library's layout).
struct TransactionExistenceBlock {
  isc_db_handle* database;
  ISC_LONG tpb_length;
  const ISC_SCHAR* tpb;
};

}  // namespace

TVdSqlTransaction::TVdSqlTransaction(runtime::TComponent* owner) : runtime::TComponent(owner) {}

TVdSqlTransaction::~TVdSqlTransaction() {
  if (IsStarted()) EndQuietly();
  // Each database stops listing this transaction, so a later close or destruction of the database
  // does not reach it.
  for (TVdSqlDatabase* database : databases_) std::erase(database->transactions_, this);
}

void TVdSqlTransaction::AddDatabase(TVdSqlDatabase& database) {
  // Adding a database twice is ignored, so neither list gets a duplicate.
  if (std::find(databases_.begin(), databases_.end(), &database) != databases_.end()) return;
  databases_.push_back(&database);
  database.transactions_.push_back(this);
}

void TVdSqlTransaction::RemoveDatabase(TVdSqlDatabase& database) {
  std::erase(databases_, &database);
  std::erase(database.transactions_, this);
}

void TVdSqlTransaction::StartTransaction() {
  const std::string name = dbclient::FullComponentName(this);
  // The name is built first so that each error raised here names this transaction.
  if (IsStarted()) dbclient::RaiseClientError(16, {name});
  if (databases_.empty()) dbclient::RaiseClientError(18, {name});
  std::vector<TransactionExistenceBlock> blocks;
  for (TVdSqlDatabase* database : databases_) {
    // Every database is checked before the call, so the first detached one raises before the
    // server is asked.
    if (!database->IsAttached()) dbclient::RaiseClientError(12, {dbclient::FullComponentName(database)});
    // A zero length and a null block leave the transaction options to the server's defaults.
    blocks.push_back({database->DBHandleAddress(), 0, nullptr});
  }
  dbclient::IClientLibrary& library = databases_.front()->GetClientLibrary();
  CheckTransactionCall(library.isc_start_multiple(dbclient::CurrentStatusVector(), &tr_handle_,
                                                  static_cast<short>(blocks.size()), blocks.data()),
                       true);
  // The counter is process-wide and atomic, so concurrent starts get distinct numbers; a number is
  // taken only after the start succeeded.
  static std::atomic<uint64_t> last_start_number{0};
  start_number_ = ++last_start_number;
}

void TVdSqlTransaction::RequireStarted() const {
  if (!IsStarted()) dbclient::RaiseClientError(15, {dbclient::FullComponentName(this)});
}

void TVdSqlTransaction::Commit() {
  RequireStarted();
  dbclient::IClientLibrary& library = databases_.front()->GetClientLibrary();
  CheckTransactionCall(library.isc_commit_transaction(dbclient::CurrentStatusVector(), &tr_handle_), true);
}

void TVdSqlTransaction::Rollback() {
  RequireStarted();
  dbclient::IClientLibrary& library = databases_.front()->GetClientLibrary();
  CheckTransactionCall(library.isc_rollback_transaction(dbclient::CurrentStatusVector(), &tr_handle_), true);
}

void TVdSqlTransaction::EndQuietly() {
  if (!databases_.empty()) {
    dbclient::IClientLibrary& library = databases_.front()->GetClientLibrary();
    CheckTransactionCall(library.isc_rollback_transaction(dbclient::CurrentStatusVector(), &tr_handle_),
                         false);
  }
  // The handle is cleared even when the rollback failed or there was no database, so IsStarted is
  // false afterwards.
  tr_handle_ = 0;
}

ISC_STATUS TVdSqlTransaction::CheckTransactionCall(ISC_STATUS status, bool raise) {
  platform::RestoreDefaultFpuControl();
  // Every database of the transaction counts the call as its own activity.
  for (TVdSqlDatabase* database : databases_) database->SetActivityFlag(false);
  activity_flag_ = false;
  if (worker_holder_ != nullptr && worker_holder_->Enabled()) dbclient::SignalWorkerThread(*worker_holder_);
  if (raise && status > 0) {
    // Without a database there is no client library to read the status
    // vector with: say so instead of failing on the empty list.
    if (databases_.empty()) dbclient::RaiseClientError(18, {dbclient::FullComponentName(this)});
    dbclient::RaiseStatusError(databases_.front()->GetClientLibrary(), this);
  }
  return status;
}

void TVdSqlTransaction::CheckInTransaction() {
  // A component read as active that Loaded has not yet started is started here first.
  if (streamed_active_ && !IsStarted()) Loaded();
  if (IsStarted()) return;
  if (IsDesigning()) {
    StartTransaction();
  } else {
    dbclient::RaiseClientError(15, {dbclient::FullComponentName(this)});
  }
}

void TVdSqlTransaction::Loaded() {
  runtime::TComponent::Loaded();
  if (streamed_active_ && !IsStarted()) {
    StartTransaction();
    // The flag is cleared only after a successful start; a failed start leaves it set, so
    // CheckInTransaction tries again.
    streamed_active_ = false;
  }
}

}  // namespace sqllayer

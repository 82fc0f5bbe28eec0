/*
 * Ties three descriptor areas and one client statement handle to the database and transaction that
 * the binding supplies. Each client call here passes its status through CheckStatementCall, which
 * restores the default floating-point control and shows the status to the transaction before it
 * may raise. Close ends an open select cursor, clears the cursor flags and, with
 * FreeHandleOnClose, also drops the statement. FreeHandle drops the statement, and a scope guard
 * leaves the query unprepared with a zero handle even when the drop fails. Every change to the SQL
 * list reruns PreprocessSQL through the list's change callback.
 */
#include "sqllayer/statement/sql_query.h"

#include <exception>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "platform/fpu_control.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

namespace {

constexpr ISC_STATUS kBadStatementHandle = 335544485;  // isc_bad_stmt_handle
constexpr ISC_STATUS kCursorCloseError = 335544577;    // isc_dsql_cursor_close_err

// True when the calling thread's status vector reports an error.
bool StatusReportsError(ISC_STATUS status) {
  // Both conditions must hold: the per-thread vector's first slot is 1 and this call's own status
  // is positive.
  return dbclient::CurrentStatusArray()[0] == 1 && status > 0;
}

}  // namespace

TVdSqlQuery::TVdSqlQuery(runtime::TComponent* owner)
    : runtime::TComponent(owner),
      binding_(this),
      server_params_(std::make_unique<TVdXSQLDA>(true)),
      columns_(std::make_unique<TVdXSQLDA>(false)),
      user_params_(std::make_unique<TVdXSQLDA>(true)) {
  // Each area gets a back pointer to this query, which FindByName uses to reach the database's
  // dialect and, for user parameters, the server parameters.
  for (TVdXSQLDA* area : {server_params_.get(), columns_.get(), user_params_.get()}) area->SetQuery(this);
  sql_.SetOnChange([this] { PreprocessSQL(); });
}

TVdSqlQuery::~TVdSqlQuery() {
  try {
    // Without a database there is no client library to drop the statement through, so the handle
    // is left alone.
    if (GetDatabase() != nullptr) FreeHandle();
  } catch (...) {
    // A statement that cannot be dropped now is dropped by the detach.
  }
}

ISC_STATUS TVdSqlQuery::CheckStatementCall(ISC_STATUS status, bool raise) {
  // Restored first, so the transaction check and any raise that follow run with the default
  // floating-point control.
  platform::RestoreDefaultFpuControl();
  if (GetTransaction() != nullptr) GetTransaction()->CheckTransactionCall(status, false);
  if (raise && status > 0) {
    binding_.EnsureDatabase();
    dbclient::RaiseStatusError(GetDatabase()->GetClientLibrary(), this);
  }
  return status;
}

void TVdSqlQuery::Close() {
  // The error is built at once, before a drop can overwrite the status vector.
  std::exception_ptr failure;
  // Only a select cursor is closed with DSQL_close; for any other statement type only the flags
  // are cleared.
  if (statement_handle_ != 0 && cursor_open_ &&
      (statement_type_ == kStatementSelect || statement_type_ == kStatementSelectForUpdate)) {
    dbclient::IClientLibrary& library = GetDatabase()->GetClientLibrary();
    const ISC_STATUS status = CheckStatementCall(
        library.isc_dsql_free_statement(dbclient::CurrentStatusVector(), &statement_handle_, DSQL_close), false);
    // A bad handle or a cursor-close error counts as a cursor that is already closed, so neither
    // is raised.
    if (StatusReportsError(status) && !dbclient::StatusVectorHasCode({kBadStatementHandle, kCursorCloseError})) {
      try {
        dbclient::RaiseStatusError(library, this);
      } catch (...) {
        failure = std::current_exception();
      }
    }
  }
  eof_ = bof_ = cursor_open_ = cursor_mark_ = false;
  // Unless this option is set, the statement stays prepared after Close and can be opened again.
  if ((query_options_ & FreeHandleOnClose) != 0) FreeHandle();
  if (failure) std::rethrow_exception(failure);
}

void TVdSqlQuery::FreeHandle() {
  // The guard's destructor runs on the early return, after the raise and on normal exit, so
  // prepared_ and the handle are cleared in each case.
  struct ClearPrepared {
    TVdSqlQuery& query;
    ~ClearPrepared() {
      query.prepared_ = false;
      query.statement_handle_ = 0;
    }
  } clear{*this};
  columns_->SetCount(0);
  // The column area is emptied even when there is no statement to drop.
  if (statement_handle_ == 0) return;
  const ISC_STATUS status = CheckStatementCall(
      GetDatabase()->GetClientLibrary().isc_dsql_free_statement(dbclient::CurrentStatusVector(),
                                                                &statement_handle_, DSQL_drop),
      false);
  eof_ = true;
  // A handle that the server reports as bad counts as already dropped.
  if (StatusReportsError(status) && status != kBadStatementHandle) {
    dbclient::RaiseStatusError(GetDatabase()->GetClientLibrary(), this);
  }
}

TVdXSQLVAR& TVdSqlQuery::ColumnByName(const std::string& name) {
  TVdXSQLVAR* column = columns_->FindByName(name);
  if (column == nullptr) dbclient::RaiseClientError(41, {name});
  return *column;
}

}  // namespace sqllayer

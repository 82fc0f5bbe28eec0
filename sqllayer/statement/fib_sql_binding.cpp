/*
 * Checks the database and the transaction before handing out their handle addresses. Each handle
 * getter first calls the virtual Ensure method, so a derived binding's own checks also run.
 */
#include "sqllayer/statement/fib_sql_binding.h"

#include "dbclient/fib_error.h"
#include "dbclient/owner_chain.h"
#include "sqllayer/database/fib_sql_database.h"
#include "sqllayer/database/fib_sql_transaction.h"

namespace sqllayer {

void TFIBSqlBinding::EnsureDatabase() {
  // Without a database, the error names the owner component.
  if (database_ == nullptr) dbclient::RaiseClientError(21, {dbclient::FullComponentName(owner_)});
  if (!database_->IsAttached()) dbclient::RaiseClientError(12, {dbclient::FullComponentName(database_)});
}

void TFIBSqlBinding::EnsureTransaction() {
  if (transaction_ == nullptr) dbclient::RaiseClientError(22, {dbclient::FullComponentName(owner_)});
  // The transaction's own check decides whether it counts as started.
  transaction_->CheckInTransaction();
}

isc_db_handle* TFIBSqlBinding::DatabaseHandleAddress() {
  EnsureDatabase();
  return database_->DBHandleAddress();
}

isc_tr_handle* TFIBSqlBinding::TransactionHandleAddress() {
  EnsureTransaction();
  return transaction_->TRHandleAddress();
}

}  // namespace sqllayer

/*
 * Checks that a database and transaction are bound and usable before handing their handle
 * addresses to client calls.
 */
#include "sqllayer/statement/sql_binding.h"

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"

namespace sqllayer {

void TVdSqlBinding::EnsureDatabase() {
  // Without a database the owner is named in the error; an unattached database is named itself.
  if (database_ == nullptr) dbclient::RaiseClientError(21, {dbclient::FullComponentName(owner_)});
  if (!database_->IsAttached()) dbclient::RaiseClientError(12, {dbclient::FullComponentName(database_)});
}

void TVdSqlBinding::EnsureTransaction() {
  if (transaction_ == nullptr) dbclient::RaiseClientError(22, {dbclient::FullComponentName(owner_)});
  transaction_->CheckInTransaction();
}

isc_db_handle* TVdSqlBinding::DatabaseHandleAddress() {
  // The check runs on every call, so a database detached since the last call is caught here.
  EnsureDatabase();
  return database_->DBHandleAddress();
}

isc_tr_handle* TVdSqlBinding::TransactionHandleAddress() {
  EnsureTransaction();
  return transaction_->TRHandleAddress();
}

}  // namespace sqllayer

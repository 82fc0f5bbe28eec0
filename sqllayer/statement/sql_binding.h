#pragma once
// TVdSqlBinding: the database and the transaction a statement works with,
// and the handle addresses its client calls take. EnsureDatabase makes sure
// the database handle is usable (client error 21 without a database, 12 when
// it is not attached); EnsureTransaction the same for the transaction (22
// without one, else the transaction's CheckInTransaction). Datasets derive
// their own binding.
#include <ibase.h>

namespace runtime {
class TComponent;
}

namespace sqllayer {

class TVdSqlDatabase;
class TVdSqlTransaction;

class TVdSqlBinding {
 public:
  // `owner` is the component named in the binding's errors.
  explicit TVdSqlBinding(const runtime::TComponent* owner) : owner_(owner) {}
  virtual ~TVdSqlBinding() = default;
  TVdSqlBinding(const TVdSqlBinding&) = delete;
  TVdSqlBinding& operator=(const TVdSqlBinding&) = delete;

  TVdSqlDatabase* Database() const { return database_; }
  void SetDatabase(TVdSqlDatabase* database) { database_ = database; }
  TVdSqlTransaction* Transaction() const { return transaction_; }
  void SetTransaction(TVdSqlTransaction* transaction) { transaction_ = transaction; }

  virtual void EnsureDatabase();
  virtual void EnsureTransaction();

  isc_db_handle* DatabaseHandleAddress();
  isc_tr_handle* TransactionHandleAddress();

 private:
  const runtime::TComponent* owner_;
  TVdSqlDatabase* database_ = nullptr;
  TVdSqlTransaction* transaction_ = nullptr;
};

}  // namespace sqllayer

#pragma once
// TFIBSqlBinding: the database and the transaction a statement works with,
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

class TFIBSqlDatabase;
class TFIBSqlTransaction;

class TFIBSqlBinding {
 public:
  // `owner` is the component named in the binding's errors.
  explicit TFIBSqlBinding(const runtime::TComponent* owner) : owner_(owner) {}
  virtual ~TFIBSqlBinding() = default;
  TFIBSqlBinding(const TFIBSqlBinding&) = delete;
  TFIBSqlBinding& operator=(const TFIBSqlBinding&) = delete;

  TFIBSqlDatabase* Database() const { return database_; }
  void SetDatabase(TFIBSqlDatabase* database) { database_ = database; }
  TFIBSqlTransaction* Transaction() const { return transaction_; }
  void SetTransaction(TFIBSqlTransaction* transaction) { transaction_ = transaction; }

  virtual void EnsureDatabase();
  virtual void EnsureTransaction();

  isc_db_handle* DatabaseHandleAddress();
  isc_tr_handle* TransactionHandleAddress();

 private:
  const runtime::TComponent* owner_;
  TFIBSqlDatabase* database_ = nullptr;
  TFIBSqlTransaction* transaction_ = nullptr;
};

}  // namespace sqllayer

#include "dbclient/service_work_end.h"

#include "dbclient/fib_error.h"
#include "dbclient/status_vector.h"

namespace dbclient {

namespace {

// One database of a transaction start: its handle and an empty parameter block.
struct TransactionDatabase {
  isc_db_handle* database;
  ISC_LONG tpb_length;
  const ISC_SCHAR* tpb;
};

std::string DatabaseParameters(const std::string& user, const std::string& password) {
  std::string block(1, static_cast<char>(isc_dpb_version1));
  for (const auto& [code, value] : {std::pair{isc_dpb_user_name, &user}, std::pair{isc_dpb_password, &password}}) {
    block += static_cast<char>(code);
    block += static_cast<char>(value->size());
    block += *value;
  }
  return block;
}

// A string literal of SQL.
std::string Literal(const std::string& text) {
  std::string literal = "'";
  for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
  return literal + "'";
}

// The delete, in a block that returns the number of attachments it deleted.
std::string DeleteStatement(const std::vector<std::string>& remote_addresses) {
  std::string list;
  for (const std::string& address : remote_addresses) list += (list.empty() ? "" : ", ") + Literal(address);
  return "EXECUTE BLOCK RETURNS (DELETED INTEGER) AS BEGIN"
         " DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
         " AND MON$REMOTE_PROCESS IS NULL AND MON$REMOTE_ADDRESS IN (" +
         list + "); DELETED = ROW_COUNT; SUSPEND; END";
}

// The attachment and its transaction, closed quietly when still open.
class Session {
 public:
  explicit Session(IIBClientLibrary& library) : library_(library) {}
  ~Session() {
    ISC_STATUS_ARRAY ignored;
    if (transaction_) library_.isc_rollback_transaction(ignored, &transaction_);
    if (database_) library_.isc_detach_database(ignored, &database_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Check(ISC_STATUS status) {
    if (status > 0) RaiseStatusError(library_, nullptr);
  }

  IIBClientLibrary& library_;
  isc_db_handle database_ = 0;
  isc_tr_handle transaction_ = 0;
};

}  // namespace

int EndServiceWork(IIBClientLibrary& library, const std::string& database, const std::string& user,
                   const std::string& password, const std::vector<std::string>& remote_addresses) {
  if (remote_addresses.empty()) return 0;
  Session session(library);
  const std::string parameters = DatabaseParameters(user, password);
  session.Check(library.isc_attach_database(CurrentStatusVector(), static_cast<short>(database.size()),
                                            database.c_str(), &session.database_,
                                            static_cast<short>(parameters.size()), parameters.data()));
  TransactionDatabase start{&session.database_, 0, nullptr};
  session.Check(library.isc_start_multiple(CurrentStatusVector(), &session.transaction_, 1, &start));
  const std::string statement = DeleteStatement(remote_addresses);
  ISC_LONG deleted = 0;
  short deleted_null = 0;
  XSQLDA result{};
  result.version = SQLDA_VERSION1;
  result.sqln = 1;
  result.sqld = 1;
  result.sqlvar[0].sqltype = SQL_LONG + 1;
  result.sqlvar[0].sqllen = sizeof deleted;
  result.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&deleted);
  result.sqlvar[0].sqlind = &deleted_null;
  session.Check(library.isc_dsql_exec_immed2(CurrentStatusVector(), &session.database_, &session.transaction_, 0,
                                             statement.c_str(), SQL_DIALECT_V6, nullptr, &result));
  session.Check(library.isc_commit_transaction(CurrentStatusVector(), &session.transaction_));
  session.Check(library.isc_detach_database(CurrentStatusVector(), &session.database_));
  return deleted_null ? 0 : static_cast<int>(deleted);
}

}  // namespace dbclient

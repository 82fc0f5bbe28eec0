#include "dbclient/database_online.h"

#include "dbclient/fib_error.h"
#include "dbclient/status_vector.h"

namespace dbclient {

namespace {

// MON$SHUTDOWN_MODE of an online database.
constexpr short kOnline = 0;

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

bool DatabaseIsOnline(IIBClientLibrary& library, const std::string& database, const std::string& user,
                      const std::string& password) {
  Session session(library);
  const std::string parameters = DatabaseParameters(user, password);
  if (library.isc_attach_database(CurrentStatusVector(), static_cast<short>(database.size()), database.c_str(),
                                  &session.database_, static_cast<short>(parameters.size()), parameters.data()) > 0) {
    if (StatusVectorHasCode({isc_shutdown})) return false;
    RaiseStatusError(library, nullptr);
  }
  TransactionDatabase start{&session.database_, 0, nullptr};
  session.Check(library.isc_start_multiple(CurrentStatusVector(), &session.transaction_, 1, &start));

  short mode = kOnline;
  short null_flag = 0;
  XSQLDA result{};
  result.version = SQLDA_VERSION1;
  result.sqln = 1;
  result.sqld = 1;
  result.sqlvar[0].sqltype = SQL_SHORT + 1;
  result.sqlvar[0].sqllen = sizeof mode;
  result.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&mode);
  result.sqlvar[0].sqlind = &null_flag;
  static const char kStatement[] = "SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE";
  session.Check(library.isc_dsql_exec_immed2(CurrentStatusVector(), &session.database_, &session.transaction_, 0,
                                             kStatement, SQL_DIALECT_V6, nullptr, &result));
  session.Check(library.isc_commit_transaction(CurrentStatusVector(), &session.transaction_));
  session.Check(library.isc_detach_database(CurrentStatusVector(), &session.database_));
  return mode == kOnline;
}

}  // namespace dbclient

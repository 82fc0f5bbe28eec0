#include "dbclient/database_session.h"

#include <climits>
#include <tuple>

#include "dbclient/status_vector.h"
#include "dbclient/too_long_text.h"
#include "dbclient/vd_errors.h"
#include "platform/thread_utf8_locale.h"

namespace dbclient {

namespace {

// One database of a transaction start: its handle and an empty parameter block.
struct TransactionDatabase {
  isc_db_handle* database;
  ISC_LONG tpb_length;
  const ISC_SCHAR* tpb;
};

// Each value's length travels in one byte: a longer value would wrap it and
// its rest would be read as further items of the block.
constexpr std::size_t kValueLimit = 255;

std::string DatabaseParameters(const std::string& user, const std::string& password) {
  std::string block(1, static_cast<char>(isc_dpb_version1));
  for (const auto& [code, value, name] : {std::tuple{isc_dpb_user_name, &user, "The user name"},
                                          std::tuple{isc_dpb_password, &password, "The password"}}) {
    if (value->size() > kValueLimit)
      throw EDatabaseError(TooLongText(name, "the database parameter block", value->size(), kValueLimit));
    block += static_cast<char>(code);
    block += static_cast<char>(value->size());
    block += *value;
  }
  return block;
}

}  // namespace

DatabaseSession::~DatabaseSession() {
  ISC_STATUS_ARRAY ignored;
  if (transaction_) library_.isc_rollback_transaction(ignored, &transaction_);
  if (database_) library_.isc_detach_database(ignored, &database_);
}

void DatabaseSession::Check(ISC_STATUS status) {
  if (status > 0) RaiseStatusError(library_, nullptr);
}

bool DatabaseSession::TryAttach(const std::string& database, const std::string& user,
                                const std::string& password) {
  // The attach string's length travels as a short.
  if (database.size() > SHRT_MAX)
    throw EDatabaseError(TooLongText("The attach string", "", database.size(), SHRT_MAX));
  const std::string parameters = DatabaseParameters(user, password);
  // The client library converts the attach string's file name through the
  // character set of the locale its first attachment ran in, even when the
  // block says the name is UTF-8.
  const platform::ThreadUtf8Locale utf8;
  return library_.isc_attach_database(CurrentStatusVector(), static_cast<short>(database.size()), database.c_str(),
                                      &database_, static_cast<short>(parameters.size()), parameters.data()) == 0;
}

void DatabaseSession::Attach(const std::string& database, const std::string& user, const std::string& password) {
  if (!TryAttach(database, user, password)) RaiseStatusError(library_, nullptr);
}

bool DatabaseSession::ExecuteForInteger(const std::string& statement, short sql_type, void* value, short size) {
  TransactionDatabase start{&database_, 0, nullptr};
  Check(library_.isc_start_multiple(CurrentStatusVector(), &transaction_, 1, &start));
  short null_flag = 0;
  XSQLDA result{};
  result.version = SQLDA_VERSION1;
  result.sqln = 1;
  result.sqld = 1;
  result.sqlvar[0].sqltype = static_cast<short>(sql_type + 1);
  result.sqlvar[0].sqllen = size;
  result.sqlvar[0].sqldata = static_cast<ISC_SCHAR*>(value);
  result.sqlvar[0].sqlind = &null_flag;
  Check(library_.isc_dsql_exec_immed2(CurrentStatusVector(), &database_, &transaction_, 0, statement.c_str(),
                                      SQL_DIALECT_V6, nullptr, &result));
  Check(library_.isc_commit_transaction(CurrentStatusVector(), &transaction_));
  return null_flag == 0;
}

void DatabaseSession::Detach() { Check(library_.isc_detach_database(CurrentStatusVector(), &database_)); }

}  // namespace dbclient

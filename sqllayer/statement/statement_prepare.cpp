// Preparing a query on the server: bringing its text up to date, allocating
// and preparing the statement, reading the statement type, and reporting
// each preparation to the database's logger and statistics sink.
#include <string>

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "dbclient/status_vector.h"
#include "dbclient/values/random_digits.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"

namespace sqllayer {

namespace {

constexpr int kCursorNameDigits = 10;
// The answer buffer of the statement-type request: the item, a 2-byte
// length and the value.
constexpr short kTypeAnswerSize = 8;
constexpr short kTypeValueOffset = 3;

// Empty, or nothing but characters with codes up to 32.
bool IsBlankText(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

void LogStatement(TVdSqlQuery& query, const char* stage) {
  if (ISQLLogger* logger = query.GetDatabase()->GetSQLLogger()) {
    logger->LogStatementEvent(dbclient::FullComponentName(&query), stage, query.StatementText(), 0);
  }
}

}  // namespace

void TVdSqlQuery::Prepare() {
  struct EndPreparing {
    TVdSqlQuery& query;
    ~EndPreparing() { query.query_state_ = static_cast<TQueryState>(query.query_state_ & ~Preparing); }
  } end_preparing{*this};
  query_state_ |= Preparing;
  if (cursor_open_) Close();
  binding_.EnsureDatabase();
  TVdSqlTransaction* transaction = GetTransaction();
  if ((query_options_ & StartTransactionOnPrepare) != 0 && transaction != nullptr && !transaction->IsStarted()) {
    transaction->StartTransaction();
  }
  binding_.EnsureTransaction();
  BringServerTextUpToDate();
  if (prepared_) return;
  statement_scratch_.clear();
  if (IsBlankText(statement_text_)) dbclient::RaiseClientError(37, {"Prepare"});
  try {
    PrepareOnServer();
  } catch (...) {
    LogStatement(*this, "Error on Prepare:");
    if (statement_handle_ != 0) {
      // The client library keeps the handle's address, so the statement is
      // dropped before the handle can go away; a failed drop must not hide
      // the error that ended the preparation.
      try {
        FreeHandle();
      } catch (...) {
      }
    }
    throw;
  }
}

void TVdSqlQuery::BringServerTextUpToDate() {
  if (!param_check_in_effect_ || GetUserParams().Count() == 0) {
    EncodeSQLAsUtf8();
    return;
  }
  if (!sql_parsed_) PreprocessSQL();
  if (!NeedsRegeneration()) return;
  ScanParams(ApplyMacrosAndNulls(), TScanMode::Generate);
  EncodeSQLAsUtf8();
  params_stale_ = false;
  FreeHandle();
}

void TVdSqlQuery::PrepareOnServer() {
  TVdSqlDatabase& database = *GetDatabase();
  dbclient::IClientLibrary& library = database.GetClientLibrary();
  CheckStatementCall(library.isc_dsql_alloc_statement2(dbclient::CurrentStatusVector(), DatabaseHandleAddress(),
                                                       &statement_handle_),
                     true);
  columns_->SetCount(1);
  CheckStatementCall(library.isc_dsql_prepare(dbclient::CurrentStatusVector(), TransactionHandleAddress(),
                                              &statement_handle_, 0, statement_text_.c_str(), database.SQLDialect(),
                                              columns_->AsXSQLDA()),
                     true);
  statement_type_ = ReadStatementType();
  if (statement_type_ == kStatementSelectForUpdate) {
    if (cursor_name_.empty()) cursor_name_ = dbclient::RandomDigits(kCursorNameDigits);
    CheckStatementCall(library.isc_dsql_set_cursor_name(dbclient::CurrentStatusVector(), &statement_handle_,
                                                        cursor_name_.c_str(), 0),
                       true);
  }
  switch (statement_type_) {
    case kStatementSelect: case kStatementInsert: case kStatementUpdate: case kStatementDelete:
    case kStatementExecProcedure: case kStatementSelectForUpdate:
      DescribeStatement();
      break;
    case kStatementGetSegment: case kStatementPutSegment: case kStatementStartTransaction:
      FreeHandle();
      dbclient::RaiseClientError(2);
    default:
      // Nothing to describe: no column of the area stands for a result.
      columns_->SetCount(0);
      break;
  }
  prepared_ = true;
  RecordPrepareStatistics(statement_text_);
  LogStatement(*this, "Prepare:");
}

uint8_t TVdSqlQuery::ReadStatementType() {
  dbclient::IClientLibrary& library = GetDatabase()->GetClientLibrary();
  const char request[] = {isc_info_sql_stmt_type};
  char answer[kTypeAnswerSize] = {};
  CheckStatementCall(library.isc_dsql_sql_info(dbclient::CurrentStatusVector(), &statement_handle_, sizeof request,
                                               request, kTypeAnswerSize, answer),
                     true);
  if (answer[0] != isc_info_sql_stmt_type) dbclient::RaiseClientError(0);
  const ISC_LONG length = library.isc_vax_integer(answer + 1, 2);
  if (length < 0 || length > kTypeAnswerSize - kTypeValueOffset) dbclient::RaiseClientError(0);
  return static_cast<uint8_t>(
      library.isc_vax_integer(answer + kTypeValueOffset, static_cast<short>(length)) & 0xFF);
}

void TVdSqlQuery::EncodeSQLAsUtf8() {
  // The system's 8-bit code page is UTF-8, so the text already has the form
  // a Unicode connection expects; converting it again would change nothing
  // but bytes that are no UTF-8, which the server rightly refuses. The flag
  // records that the text went through this step.
  sql_is_utf8_ = true;
}

void TVdSqlQuery::RecordPrepareStatistics(const std::string& sql_text) {
  ISqlStatistics* statistics = GetDatabase()->Statistics();
  if (statistics == nullptr || !statistics->IsGathering()) return;
  statistics->SetTextValue(sql_text, "LastQueryName", dbclient::FullComponentName(this));
  statistics->IncrementValue(sql_text, "PrepareCount");
}

}  // namespace sqllayer

#pragma once
// TVdSqlQuery: the statement component. It owns the SQL text, the three
// descriptor areas (Columns, UserParams, ServerParams) and the client's
// statement handle, and reaches the database and transaction through its
// Binding.
//
// Every client call made for the query is followed by CheckStatementCall.
// Close ends an open cursor and clears the cursor flags however the close
// call ends; FreeHandle drops the statement and always ends unprepared, an
// error of the drop being raised after the state was cleared.
//
// Prepare brings the server text up to date, allocates and prepares the
// statement, reads its type, describes parameters and columns, aligns the
// user's parameter values with the description and gives array columns
// their array objects; a query already prepared on a current text makes no
// client call. A failed preparation is logged, drops the statement and
// raises the original error. Opening a cursor, fetching and executing lie
// outside the query: callers set the cursor flags, RecordCount and the
// statement handle through the setters.
#include <ibase.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/component.h"
#include "runtime/string_list.h"
#include "sqllayer/statement/sql_binding.h"
#include "sqllayer/text/sql_text_scanner.h"

namespace sqllayer {

class TVdSqlDatabase;
class TVdSqlTransaction;
class TVdXSQLDA;
class TVdXSQLVAR;

// Members of QueryOptions.
using TQueryOptions = uint8_t;
inline constexpr TQueryOptions StartTransactionOnPrepare = 1;
inline constexpr TQueryOptions TrimCharValues = 4;
inline constexpr TQueryOptions NoIsNullSubstitution = 8;
inline constexpr TQueryOptions FreeHandleOnClose = 16;

// Members of QueryState.
using TQueryState = uint8_t;
inline constexpr TQueryState Preparing = 1;
inline constexpr TQueryState NullCheckInPrepare = 2;

// Statement types as the server reports them (isc_info_sql_stmt_*).
inline constexpr uint8_t kStatementSelect = 1;
inline constexpr uint8_t kStatementInsert = 2;
inline constexpr uint8_t kStatementUpdate = 3;
inline constexpr uint8_t kStatementDelete = 4;
inline constexpr uint8_t kStatementDDL = 5;
inline constexpr uint8_t kStatementGetSegment = 6;
inline constexpr uint8_t kStatementPutSegment = 7;
inline constexpr uint8_t kStatementExecProcedure = 8;
inline constexpr uint8_t kStatementStartTransaction = 9;
inline constexpr uint8_t kStatementCommit = 10;
inline constexpr uint8_t kStatementRollback = 11;
inline constexpr uint8_t kStatementSelectForUpdate = 12;
inline constexpr uint8_t kStatementSetGenerator = 13;
inline constexpr uint8_t kStatementSavepoint = 14;

class TVdSqlQuery : public runtime::TComponent {
 public:
  explicit TVdSqlQuery(runtime::TComponent* owner = nullptr);
  // Drops the statement; errors are dropped.
  ~TVdSqlQuery() override;

  // The check after every client call: restores the default floating-point
  // control, hands the status to the transaction's check (not raising), and
  // with `raise` raises the status-vector error for a status above 0, the
  // query as raiser. Returns the status.
  ISC_STATUS CheckStatementCall(ISC_STATUS status, bool raise);
  void Close();
  void FreeHandle();

  TVdXSQLDA& GetColumns() { return *columns_; }
  TVdXSQLDA& UserParams() { return *user_params_; }
  TVdXSQLDA& ServerParams() { return *server_params_; }
  // The column of that name; client error 41 when none.
  TVdXSQLVAR& ColumnByName(const std::string& name);

  TVdSqlBinding& Binding() { return binding_; }
  TVdSqlDatabase* GetDatabase() const { return binding_.Database(); }
  void SetDatabase(TVdSqlDatabase* database) { binding_.SetDatabase(database); }
  TVdSqlTransaction* GetTransaction() const { return binding_.Transaction(); }
  void SetTransaction(TVdSqlTransaction* transaction) { binding_.SetTransaction(transaction); }
  isc_db_handle* DatabaseHandleAddress() { return binding_.DatabaseHandleAddress(); }
  isc_tr_handle* TransactionHandleAddress() { return binding_.TransactionHandleAddress(); }

  isc_stmt_handle StatementHandle() const { return statement_handle_; }
  isc_stmt_handle* StatementHandleAddress() { return &statement_handle_; }
  int32_t GetRecordCount() const { return record_count_; }
  void SetRecordCount(int32_t count) { record_count_ = count; }
  TStatementKind GetStatementKind() const { return scanner_.StatementKind(); }
  TSqlTextScanner& Scanner() { return scanner_; }

  bool Bof() const { return bof_; }
  void SetBof(bool bof) { bof_ = bof; }
  bool Eof() const { return eof_; }
  void SetEof(bool eof) { eof_ = eof; }
  bool CursorOpen() const { return cursor_open_; }
  void SetCursorOpen(bool open) { cursor_open_ = open; }
  bool CursorMark() const { return cursor_mark_; }
  void SetCursorMark(bool mark) { cursor_mark_ = mark; }
  bool Prepared() const { return prepared_; }
  void SetPrepared(bool prepared) { prepared_ = prepared; }
  uint8_t StatementType() const { return statement_type_; }
  void SetStatementType(uint8_t type) { statement_type_ = type; }

  TQueryOptions QueryOptions() const { return query_options_; }
  void SetQueryOptions(TQueryOptions options) { query_options_ = options; }
  TQueryState QueryState() const { return query_state_; }
  void SetQueryState(TQueryState state) { query_state_ = state; }
  bool ParamsStale() const { return params_stale_; }
  void SetParamsStale(bool stale) { params_stale_ = stale; }

  runtime::TStringList& SQL() { return sql_; }
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool check) { param_check_ = check; }
  const std::string& StatementText() const { return statement_text_; }
  void SetStatementText(std::string text) { statement_text_ = std::move(text); }
  char MacroPrefix() const { return macro_prefix_; }
  void SetMacroPrefix(char prefix) { macro_prefix_ = prefix; }
  runtime::TStringList& MacroParamNames() { return macro_param_names_; }
  const std::string& CursorName() const { return cursor_name_; }
  void SetCursorName(std::string name) { cursor_name_ = std::move(name); }

  // Preprocessing of the SQL text: named parameters and macros become the
  // user's parameter area, the server's positional "?" markers and the text
  // prepared on the server. Parse errors raise client error 51.
  enum class TScanMode : uint8_t { Parse, Generate };
  // Runs on every change of SQL, held back between BeginUpdate and EndUpdate.
  void PreprocessSQL();
  void BeginUpdate() { ++update_count_; }
  // Takes the collected changes up when the last update ends.
  void EndUpdate();
  int32_t UpdateCount() const { return update_count_; }
  TVdXSQLDA& GetUserParams();
  bool HasNoParamMarkers(std::string_view text) const;
  void ScanParams(std::string_view text, TScanMode mode);
  std::string ApplyMacrosAndNulls();
  bool NeedsRegeneration();
  void RegenerateServerSQL();
  bool SQLParsed() const { return sql_parsed_; }
  int32_t SQLChangeCount() const { return sql_change_count_; }
  const std::string& SQLStamp() const { return sql_stamp_; }
  bool SQLIsUtf8() const { return sql_is_utf8_; }
  bool ParamCheckInEffect() const { return param_check_in_effect_; }
  bool MacrosApplied() const { return macros_applied_; }

  // Preparation on the server.
  void Prepare();
  // After description: converts user values for blob, array, date and
  // time-stamp parameters and rebuilds MacroParamNames.
  void AlignParamTypes();
  void BindArrayColumns();
  // Makes the entry's ColumnArray once for its record and column; unless
  // `keep_buffer`, the entry's data buffer becomes the array's slice size
  // (at least the 8 bytes of an identifier). Client error 32 for a missing
  // entry.
  void BindArrayColumn(TVdXSQLVAR* entry, const std::string& table_name, const std::string& column_name,
                       bool keep_buffer);
  // Saves the assigned values into AppliedValue, or writes them back.
  void SaveOrRestoreParamValues(TVdXSQLDA& area, bool save);
  void EncodeSQLAsUtf8();
  void RecordPrepareStatistics(const std::string& sql_text);
  using TScratchEntry = std::array<uint8_t, 32>;
  std::vector<TScratchEntry>& StatementScratch() { return statement_scratch_; }

 private:
  // Whether null comparisons are rewritten (IS NULL) in the server text now.
  bool NullChecksInEffect() const;
  void BringServerTextUpToDate();
  void PrepareOnServer();
  uint8_t ReadStatementType();
  void DescribeStatement();
  void AlignParamsByPosition();
  TSqlTextScanner scanner_;
  TVdSqlBinding binding_;
  bool bof_ = false;
  bool eof_ = false;
  bool cursor_open_ = false;
  bool prepared_ = false;
  int32_t record_count_ = 0;
  isc_stmt_handle statement_handle_ = 0;
  runtime::TStringList sql_;
  bool param_check_ = true;
  std::string statement_text_;
  std::unique_ptr<TVdXSQLDA> server_params_;
  std::unique_ptr<TVdXSQLDA> columns_;
  uint8_t statement_type_ = 0;
  std::unique_ptr<TVdXSQLDA> user_params_;
  bool cursor_mark_ = false;
  char macro_prefix_ = '@';
  TQueryOptions query_options_ = 0;
  runtime::TStringList macro_param_names_;
  bool params_stale_ = false;
  TQueryState query_state_ = 0;
  std::string cursor_name_;
  int32_t update_count_ = 0;
  bool sql_parsed_ = false;
  int32_t sql_change_count_ = 0;
  std::string sql_stamp_;
  bool sql_is_utf8_ = false;
  bool param_check_in_effect_ = true;
  bool macros_applied_ = false;
  std::vector<TScratchEntry> statement_scratch_;
  // Where ApplyMacrosAndNulls put macro values into the text (0-based start,
  // length), in order; the generate scan copies them unscanned.
  std::vector<std::pair<int32_t, int32_t>> macro_value_spans_;
};

}  // namespace sqllayer

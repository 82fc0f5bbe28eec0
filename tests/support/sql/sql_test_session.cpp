/*
 * Runs a test's SQL on the session's own database and transaction through the database's client
 * binding, with every status checked by CheckDatabaseCall. The constructor attaches, reads the SQL
 * dialect from isc_database_info and starts a transaction, and Commit and Rollback start the next
 * one at once, so a transaction is always open. Parameterised and row-returning work goes through
 * Statement, which allocates, prepares and describes a statement and drops it when it goes out of
 * scope. Blobs are written segment by segment, and arrays are written and read as slices, using
 * the descriptor the server reports for the table's column.
 */
#include "tests/support/sql/sql_test_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "dbclient/status_vector.h"
#include "tests/support/firebird_server.h"

namespace sqltest {

namespace {

// The areas come from calloc, so they are released with free and never with delete.
struct FreeXsqlda {
  void operator()(XSQLDA* area) const { std::free(area); }
};
using Xsqlda = std::unique_ptr<XSQLDA, FreeXsqlda>;

// Reserves at least one entry, zeroed, with version and sqln set as the client library expects; a
// count of 0 still gets room for one entry and sqln 1.
Xsqlda NewXsqlda(short count) {
  const short size = std::max<short>(count, 1);
  Xsqlda area(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(size))));
  area->version = SQLDA_VERSION1;
  area->sqln = size;
  return area;
}

// The low bit of sqltype only marks the column nullable, so it is cleared first; SQL_BLOB+1 still
// counts. These types carry an ISC_QUAD identifier instead of a value.
bool IsIdType(const XSQLVAR& var) {
  const short type = static_cast<short>(var.sqltype & ~1);
  return type == SQL_BLOB || type == SQL_ARRAY || type == SQL_QUAD;
}

// One prepared statement of the session, freed on every way out.
class Statement {
 public:
  Statement(sqllayer::TVdSqlDatabase& database, sqllayer::TVdSqlTransaction& transaction,
            const std::string& sql)
      : database_(database), transaction_(transaction) {
    Check(Library().isc_dsql_alloc_statement2(dbclient::CurrentStatusVector(), database_.DBHandleAddress(),
                                              &handle_));
    // The client library keeps the handle's address until the statement is
    // dropped (it clears the handle at detach), so a failed prepare drops it
    // before the handle goes away.
    try {
      Describe(sql);
    } catch (...) {
      Free();
      throw;
    }
  }
  ~Statement() { Free(); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  XSQLDA& Columns() { return *columns_; }
  XSQLDA& Params() { return *params_; }

  // With no parameters no input area is passed at all.
  void Execute() {
    Check(Library().isc_dsql_execute(dbclient::CurrentStatusVector(), transaction_.TRHandleAddress(), &handle_,
                                     database_.SQLDialect(), params_->sqld > 0 ? params_.get() : nullptr));
  }
  // True while a row was fetched.
  bool Fetch() {
    const ISC_STATUS status = Library().isc_dsql_fetch(dbclient::CurrentStatusVector(), &handle_,
                                                       database_.SQLDialect(), columns_.get());
    // The value isc_dsql_fetch returns once no row remains; any other nonzero status is raised as
    // an error.
    if (status == 100) return false;
    Check(status);
    return true;
  }

 private:
  // Prepare fills one column entry; when sqld reports more columns than sqln holds, a larger area
  // is made and described again. The parameters follow the same two steps with describe_bind.
  void Describe(const std::string& sql) {
    columns_ = NewXsqlda(1);
    Check(Library().isc_dsql_prepare(dbclient::CurrentStatusVector(), transaction_.TRHandleAddress(), &handle_,
                                     0, sql.c_str(), database_.SQLDialect(), columns_.get()));
    if (columns_->sqld > columns_->sqln) {
      columns_ = NewXsqlda(columns_->sqld);
      Check(Library().isc_dsql_describe(dbclient::CurrentStatusVector(), &handle_, database_.SQLDialect(),
                                        columns_.get()));
    }
    params_ = NewXsqlda(1);
    Check(Library().isc_dsql_describe_bind(dbclient::CurrentStatusVector(), &handle_, database_.SQLDialect(),
                                           params_.get()));
    if (params_->sqld > params_->sqln) {
      params_ = NewXsqlda(params_->sqld);
      Check(Library().isc_dsql_describe_bind(dbclient::CurrentStatusVector(), &handle_,
                                             database_.SQLDialect(), params_.get()));
    }
  }

  void Free() {
    database_.CheckDatabaseCall(
        Library().isc_dsql_free_statement(dbclient::CurrentStatusVector(), &handle_, DSQL_drop), false);
  }
  dbclient::IClientLibrary& Library() { return database_.GetClientLibrary(); }
  void Check(ISC_STATUS status) { database_.CheckDatabaseCall(status, true); }

  sqllayer::TVdSqlDatabase& database_;
  sqllayer::TVdSqlTransaction& transaction_;
  isc_stmt_handle handle_ = 0;
  Xsqlda columns_;
  Xsqlda params_;
};

}  // namespace

// The data module owns both components, so it must be constructed before them; the members'
// declaration order ensures this.
SqlTestSession::SqlTestSession(const std::string& database_name, const std::string& char_set,
                               const std::string& library_name)
    : database_(runtime::MakeOwned<sqllayer::TVdSqlDatabase>(data_module_)),
      transaction_(runtime::MakeOwned<sqllayer::TVdSqlTransaction>(data_module_)) {
  data_module_.SetName("DataModule1");
  database_.SetName("Database1");
  transaction_.SetName("Transaction1");
  database_.SetLibraryName(library_name);
  database_.SetDatabaseName(database_name);
  database_.DBParams().Add(std::string("user_name=") + testsupport::kUser);
  database_.DBParams().Add(std::string("password=") + testsupport::kPassword);
  if (!char_set.empty()) database_.DBParams().Add("lc_ctype=" + char_set);
  database_.Open();
  // The answer holds the item byte, a two-byte length and then the dialect itself at offset 3,
  // which is read as a one-byte value.
  const char items[] = {isc_info_db_sql_dialect, isc_info_end};
  char answer[16] = {};
  dbclient::IClientLibrary& library = database_.GetClientLibrary();
  database_.CheckDatabaseCall(library.isc_database_info(Status(), database_.DBHandleAddress(), sizeof items,
                                                        items, sizeof answer, answer),
                              true);
  // If the first byte is not the dialect item, the database keeps the dialect it already had.
  if (answer[0] == isc_info_db_sql_dialect) {
    database_.SetSQLDialect(static_cast<uint16_t>(library.isc_vax_integer(answer + 3, 1)));
  }
  transaction_.AddDatabase(database_);
  transaction_.StartTransaction();
}

ISC_STATUS* SqlTestSession::Status() { return dbclient::CurrentStatusVector(); }

// Without ids, the statement runs with no parameter area at all; with ids, it is prepared so that
// each parameter can be checked as a blob or array and bound to an identifier with a zero (not
// NULL) indicator.
void SqlTestSession::ExecuteImmediate(const std::string& sql, const std::vector<ISC_QUAD>& ids) {
  if (ids.empty()) {
    database_.CheckDatabaseCall(
        database_.GetClientLibrary().isc_dsql_execute_immediate(Status(), database_.DBHandleAddress(),
                                                                transaction_.TRHandleAddress(), 0, sql.c_str(),
                                                                database_.SQLDialect(), nullptr),
        true);
    return;
  }
  Statement statement(database_, transaction_, sql);
  XSQLDA& params = statement.Params();
  if (params.sqld != static_cast<short>(ids.size())) {
    throw std::invalid_argument("the statement has " + std::to_string(params.sqld) + " parameters, not " +
                                std::to_string(ids.size()));
  }
  // The identifiers are copied into storage of the function's own, so each sqldata points at
  // memory that stays valid until Execute returns.
  std::vector<ISC_QUAD> values(ids);
  std::vector<short> nulls(ids.size(), 0);
  for (short i = 0; i < params.sqld; ++i) {
    XSQLVAR& var = params.sqlvar[i];
    if (!IsIdType(var)) throw std::invalid_argument("parameter " + std::to_string(i + 1) + " is no blob or array");
    var.sqldata = reinterpret_cast<ISC_SCHAR*>(&values[static_cast<std::size_t>(i)]);
    var.sqlind = &nulls[static_cast<std::size_t>(i)];
  }
  statement.Execute();
}

// Restarting right away keeps the rule that the session always holds an open transaction.
void SqlTestSession::Commit() {
  transaction_.Commit();
  transaction_.StartTransaction();
}

void SqlTestSession::Rollback() {
  transaction_.Rollback();
  transaction_.StartTransaction();
}

// Every column is turned into a nullable SQL_VARYING of at least 128 bytes, so the server converts
// each value to text; its buffer holds a two-byte length followed by sqllen bytes. An INTEGER
// column with sqllen 4 thus gets a 130-byte buffer.
std::vector<SqlRow> SqlTestSession::QueryText(const std::string& sql) {
  Statement statement(database_, transaction_, sql);
  XSQLDA& columns = statement.Columns();
  std::vector<std::string> buffers;
  std::vector<short> nulls(static_cast<std::size_t>(columns.sqld));
  for (short i = 0; i < columns.sqld; ++i) {
    XSQLVAR& var = columns.sqlvar[i];
    if (IsIdType(var)) throw std::invalid_argument("QueryText reads no blob or array column; use QueryId");
    var.sqllen = std::max<short>(var.sqllen, 128);
    var.sqltype = SQL_VARYING + 1;
    buffers.emplace_back(static_cast<std::size_t>(var.sqllen) + sizeof(short), '\0');
  }
  // The pointers are taken only after buffers has stopped growing, because reallocating the vector
  // moves the strings.
  for (short i = 0; i < columns.sqld; ++i) {
    columns.sqlvar[i].sqldata = buffers[static_cast<std::size_t>(i)].data();
    columns.sqlvar[i].sqlind = &nulls[static_cast<std::size_t>(i)];
  }
  statement.Execute();
  std::vector<SqlRow> rows;
  while (statement.Fetch()) {
    SqlRow& row = rows.emplace_back();
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      // A nonzero indicator marks SQL NULL, which becomes an empty optional.
      if (nulls[i] != 0) {
        row.emplace_back();
        continue;
      }
      // The VARYING length is an unsigned short stored in host order at the start of the buffer;
      // memcpy reads it without any alignment demand.
      unsigned short length = 0;
      std::memcpy(&length, buffers[i].data(), sizeof length);
      row.emplace_back(std::string(buffers[i].data() + sizeof length, length));
    }
  }
  return rows;
}

// Only the first row is fetched; a NULL value comes back as an all-zero identifier.
ISC_QUAD SqlTestSession::QueryId(const std::string& sql) {
  Statement statement(database_, transaction_, sql);
  XSQLDA& columns = statement.Columns();
  if (columns.sqld != 1 || !IsIdType(columns.sqlvar[0])) {
    throw std::invalid_argument("QueryId reads one blob or array column");
  }
  ISC_QUAD id{};
  short null = 0;
  columns.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
  columns.sqlvar[0].sqlind = &null;
  statement.Execute();
  if (!statement.Fetch()) throw std::runtime_error("QueryId found no row: " + sql);
  return null != 0 ? ISC_QUAD{} : id;
}

// The body is split into chunks of segment_size, or 65535 when it is 0: 25 bytes with segment 10
// are put as 10, 10 and 5 bytes, while an empty body creates and closes an empty blob.
ISC_QUAD SqlTestSession::CreateBlob(std::string_view body, unsigned short segment_size) {
  dbclient::IClientLibrary& library = database_.GetClientLibrary();
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  database_.CheckDatabaseCall(library.isc_create_blob2(Status(), database_.DBHandleAddress(),
                                                       transaction_.TRHandleAddress(), &blob, &id, 0, nullptr),
                              true);
  const std::size_t chunk = segment_size == 0 ? 65535 : segment_size;
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const auto length = static_cast<unsigned short>(std::min(chunk, body.size() - at));
    database_.CheckDatabaseCall(library.isc_put_segment(Status(), &blob, length, body.data() + at), true);
  }
  database_.CheckDatabaseCall(library.isc_close_blob(Status(), &blob), true);
  return id;
}

ISC_QUAD SqlTestSession::CreateStreamBlob(std::string_view body) {
  dbclient::IClientLibrary& library = database_.GetClientLibrary();
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  // The blob parameter buffer holds a version byte, then the type item with its one-byte length
  // and the stream value.
  const ISC_UCHAR bpb[] = {isc_bpb_version1, isc_bpb_type, 1, isc_bpb_type_stream};
  database_.CheckDatabaseCall(library.isc_create_blob2(Status(), database_.DBHandleAddress(),
                                                       transaction_.TRHandleAddress(), &blob, &id, sizeof bpb,
                                                       reinterpret_cast<const ISC_SCHAR*>(bpb)),
                              true);
  // Each put carries at most 65535 bytes, because isc_put_segment takes its length as an unsigned
  // short.
  for (std::size_t at = 0; at < body.size(); at += 65535) {
    const auto length = static_cast<unsigned short>(std::min<std::size_t>(65535, body.size() - at));
    database_.CheckDatabaseCall(library.isc_put_segment(Status(), &blob, length, body.data() + at), true);
  }
  database_.CheckDatabaseCall(library.isc_close_blob(Status(), &blob), true);
  return id;
}

ISC_ARRAY_DESC SqlTestSession::LookUpArray(const std::string& table, const std::string& column) {
  ISC_ARRAY_DESC desc{};
  database_.CheckDatabaseCall(database_.GetClientLibrary().isc_array_lookup_bounds(
                                  Status(), database_.DBHandleAddress(), transaction_.TRHandleAddress(),
                                  table.c_str(), column.c_str(), &desc),
                              true);
  return desc;
}

// The identifier starts zeroed, and the call writes the new array's identifier into it; the whole
// of `bytes` is passed as the slice, shaped by the column's looked-up descriptor.
ISC_QUAD SqlTestSession::PutArraySlice(const std::string& table, const std::string& column, std::string bytes) {
  ISC_ARRAY_DESC desc = LookUpArray(table, column);
  ISC_QUAD id{};
  auto length = static_cast<ISC_LONG>(bytes.size());
  database_.CheckDatabaseCall(database_.GetClientLibrary().isc_array_put_slice(
                                  Status(), database_.DBHandleAddress(), transaction_.TRHandleAddress(), &id,
                                  &desc, bytes.data(), &length),
                              true);
  return id;
}

// `size` is passed in as the buffer's capacity, and the string is then cut to whatever length the
// call leaves in it.
std::string SqlTestSession::GetArraySlice(const std::string& table, const std::string& column, ISC_QUAD id,
                                          std::size_t length) {
  ISC_ARRAY_DESC desc = LookUpArray(table, column);
  std::string bytes(length, '\0');
  auto size = static_cast<ISC_LONG>(bytes.size());
  database_.CheckDatabaseCall(database_.GetClientLibrary().isc_array_get_slice(
                                  Status(), database_.DBHandleAddress(), transaction_.TRHandleAddress(), &id,
                                  &desc, bytes.data(), &size),
                              true);
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

}  // namespace sqltest

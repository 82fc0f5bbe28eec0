#pragma once
// A test's session on a database of the local server, made of the layer's own
// components: the data module "DataModule1" owns the database "Database1" and
// the transaction "Transaction1", so their errors name DataModule1.Database1
// and DataModule1.Transaction1. The session attaches as SYSDBA, reads the
// database's SQL dialect, and keeps a transaction started: Commit and
// Rollback start the next one.
//
// The statements it runs go through the database's own binding and the
// layer's call checks, so a failure raises the layer's database error.
#include <ibase.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/component.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"
#include "tests/support/sql/create_database.h"

namespace sqltest {

using SqlRow = std::vector<std::optional<std::string>>;  // nullopt is SQL NULL

class SqlTestSession {
 public:
  // `char_set` becomes the lc_ctype parameter (none when empty);
  // `library_name` is the client library to bind (e.g. RecordingClient::Path()).
  explicit SqlTestSession(const std::string& database_name, const std::string& char_set = "",
                          const std::string& library_name = kClientLibrary);

  sqllayer::TVdSqlDatabase& Database() { return database_; }
  sqllayer::TVdSqlTransaction& Transaction() { return transaction_; }

  // Runs one statement. Each "?" of `sql` takes the next of `ids` as a blob
  // or array identifier.
  void ExecuteImmediate(const std::string& sql, const std::vector<ISC_QUAD>& ids = {});
  void Commit();
  void Rollback();

  // Every row of a query, each column as the server's text of its value;
  // blob and array columns are refused (QueryId reads those).
  std::vector<SqlRow> QueryText(const std::string& sql);
  // The blob or array identifier in the first column of the first row (all
  // zero for NULL).
  ISC_QUAD QueryId(const std::string& sql);

  // Writes a new blob in segments of `segment_size` bytes (0: the largest
  // segments, 65535) and returns its identifier.
  ISC_QUAD CreateBlob(std::string_view body, unsigned short segment_size = 0);
  // Writes a new stream blob (isc_bpb_type_stream) in one put and returns its
  // identifier.
  ISC_QUAD CreateStreamBlob(std::string_view body);
  // Writes `bytes` as the whole array of `table`.`column` and returns the new
  // array's identifier, or reads `length` bytes of the array `id`.
  ISC_QUAD PutArraySlice(const std::string& table, const std::string& column, std::string bytes);
  std::string GetArraySlice(const std::string& table, const std::string& column, ISC_QUAD id,
                            std::size_t length);

 private:
  ISC_STATUS* Status();
  ISC_ARRAY_DESC LookUpArray(const std::string& table, const std::string& column);

  runtime::TComponent data_module_;
  sqllayer::TVdSqlDatabase& database_;
  sqllayer::TVdSqlTransaction& transaction_;
};

}  // namespace sqltest

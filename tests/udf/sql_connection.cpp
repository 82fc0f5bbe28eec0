/*
 * Implements SqlConnection on the Firebird client's ISC calls. The constructor attaches with a
 * parameter block holding the tests' user and password, and the destructor detaches. Query opens a
 * Transaction and a Statement, which roll back and drop themselves on exit, then prepares the SQL
 * into an XSQLDA. It rebinds every output column to its own VARCHAR buffer and null indicator,
 * executes, fetches all rows and commits. A failing call is turned into std::runtime_error by
 * Check, and unwinding drops the statement first and then rolls back the transaction.
 */
#include "tests/udf/sql_connection.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/support/firebird_server.h"

namespace testsupport {

namespace {

// The buffer for each column is this size plus 2 bytes for the VARCHAR length prefix.
constexpr short kColumnBytes = 32765;

// A status vector signals an error when status[0] is 1 and status[1] holds a nonzero code; any
// other status returns quietly.
void Check(const ISC_STATUS* status, const char* call) {
  if (status[0] != 1 || status[1] == 0) return;
  std::string message = call;
  char line[512];
  // fb_interpret advances cursor one message at a time. The thrown text is the call's name
  // followed by each message on its own line.
  const ISC_STATUS* cursor = status;
  while (fb_interpret(line, sizeof line, &cursor) > 0) message += std::string("\n") + line;
  throw std::runtime_error(message);
}

struct FreeXsqlda {
  void operator()(XSQLDA* p) const { std::free(p); }
};
using Xsqlda = std::unique_ptr<XSQLDA, FreeXsqlda>;

// calloc zeroes the header and all the XSQLVARs that XSQLDA_LENGTH(columns) makes room for. sqln
// is the capacity, and the server fills in sqld with the real column count.
Xsqlda NewXsqlda(short columns) {
  Xsqlda da(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(columns))));
  da->version = SQLDA_VERSION1;
  da->sqln = columns;
  return da;
}

// A transaction that rolls back unless committed.
class Transaction {
 public:
  // Starts a transaction on one database with no parameter block. If the start fails, Check throws
  // from the constructor, so the destructor never runs.
  explicit Transaction(isc_db_handle* db) {
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &tr_, 1, db, 0, nullptr);
    Check(status, "isc_start_transaction");
  }
  // Rolls back whatever was not committed. The status is not checked here, so a destructor never
  // throws.
  ~Transaction() {
    ISC_STATUS_ARRAY status;
    if (tr_) isc_rollback_transaction(status, &tr_);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &tr_);
    Check(status, "isc_commit_transaction");
  }
  isc_tr_handle* Handle() { return &tr_; }

 private:
  isc_tr_handle tr_ = 0;
};

class Statement {
 public:
  explicit Statement(isc_db_handle* db) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db, &stmt_);
    Check(status, "isc_dsql_allocate_statement");
  }
  ~Statement() {
    ISC_STATUS_ARRAY status;
    // DSQL_drop releases the statement handle completely, not just its cursor.
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  isc_stmt_handle* Handle() { return &stmt_; }

 private:
  isc_stmt_handle stmt_ = 0;
};

}  // namespace

SqlConnection::SqlConnection(const std::string& database) {
  // Each entry in the parameter block is a tag, one length byte and the value, after a leading
  // version byte.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  auto add = [&dpb](char tag, const std::string& value) {
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb += value;
  };
  add(isc_dpb_user_name, kUser);
  add(isc_dpb_password, kPassword);
  ISC_STATUS_ARRAY status;
  isc_attach_database(status, 0, database.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
  Check(status, "isc_attach_database");
}

SqlConnection::~SqlConnection() {
  ISC_STATUS_ARRAY status;
  if (db_) isc_detach_database(status, &db_);
}

std::vector<SqlRow> SqlConnection::Query(const std::string& sql) {
  ISC_STATUS_ARRAY status;
  Transaction transaction(&db_);
  Statement statement(&db_);
  // The XSQLDA first has room for one column. When the prepared statement reports more (sqld >
  // sqln), a larger one is allocated and described again.
  Xsqlda out = NewXsqlda(1);
  isc_dsql_prepare(status, transaction.Handle(), statement.Handle(), 0, sql.c_str(), SQL_DIALECT_V6,
                   out.get());
  Check(status, "isc_dsql_prepare");
  if (out->sqld > out->sqln) {
    out = NewXsqlda(out->sqld);
    isc_dsql_describe(status, statement.Handle(), SQL_DIALECT_V6, out.get());
    Check(status, "isc_dsql_describe");
  }
  const short columns = out->sqld;
  std::vector<std::string> buffers(columns, std::string(kColumnBytes + 2, '\0'));
  std::vector<short> nulls(columns);
  for (short i = 0; i < columns; ++i) {
    XSQLVAR& var = out->sqlvar[i];
    // Masking with ~1 removes the nullable flag before comparing. Setting SQL_VARYING + 1 marks
    // every column nullable, so the server fills sqlind on each fetch.
    if ((var.sqltype & ~1) != SQL_VARYING) throw std::runtime_error("cast every column to VARCHAR");
    var.sqltype = SQL_VARYING + 1;
    var.sqllen = kColumnBytes;
    var.sqldata = buffers[i].data();
    var.sqlind = &nulls[i];
  }
  isc_dsql_execute(status, transaction.Handle(), statement.Handle(), SQL_DIALECT_V6, nullptr);
  Check(status, "isc_dsql_execute");
  std::vector<SqlRow> rows;
  // isc_dsql_fetch returns 0 for each row and 100 at the end of the cursor. After the loop, Check
  // throws only if the loop ended on a real error.
  while (isc_dsql_fetch(status, statement.Handle(), SQL_DIALECT_V6, out.get()) == 0) {
    SqlRow& row = rows.emplace_back();
    for (short i = 0; i < columns; ++i) {
      if (nulls[i]) {
        row.emplace_back();
        continue;
      }
      const char* data = buffers[i].data();
      // The first two bytes hold the length, and the text follows. For example, "ab" arrives as
      // length 2 followed by 'a' and 'b'.
      auto length = *reinterpret_cast<const unsigned short*>(data);
      row.emplace_back(std::string(data + sizeof(short), length));
    }
  }
  Check(status, "isc_dsql_fetch");
  // The commit happens only after every row is fetched. On any throw, the Transaction destructor
  // rolls back instead.
  transaction.Commit();
  return rows;
}

}  // namespace testsupport

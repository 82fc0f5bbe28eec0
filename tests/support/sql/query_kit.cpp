/*
 * Prepares a statement for tests by calling the client library directly through the query's
 * database binding: it allocates a statement handle, prepares the SQL with a one-entry column
 * area, reads the statement type, then describes the columns and the parameters into the query's
 * own areas, each grown to the count the server reports. Every library call goes through
 * CheckStatementCall with true. Parameter names are registered before both areas are initialized.
 * Array columns then get a TVdArray built from their relation and column names, and the query ends
 * prepared with no records counted.
 */
#include "tests/support/sql/query_kit.h"

#include <cstring>
#include <memory>

#include "dbclient/status_vector.h"
#include "sqllayer/array/vd_array.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqltest {

namespace {

using sqllayer::TVdSqlQuery;
using sqllayer::TVdXSQLDA;

dbclient::IClientLibrary& Library(TVdSqlQuery& query) { return query.GetDatabase()->GetClientLibrary(); }

uint16_t Dialect(TVdSqlQuery& query) { return query.GetDatabase()->SQLDialect(); }

// The info answer starts with the item byte, then a two-byte length in VAX (little-endian) order
// at offsets 1 and 2, then the value of that length from offset 3, which is read as the statement
// type.
uint8_t StatementType(TVdSqlQuery& query) {
  const char items[] = {isc_info_sql_stmt_type};
  char answer[16] = {};
  query.CheckStatementCall(Library(query).isc_dsql_sql_info(dbclient::CurrentStatusVector(),
                                                            query.StatementHandleAddress(), sizeof items, items,
                                                            sizeof answer, answer),
                           true);
  const short length = static_cast<short>(Library(query).isc_vax_integer(answer + 1, 2));
  return static_cast<uint8_t>(Library(query).isc_vax_integer(answer + 3, length));
}

// Describes into `area` (columns or parameters), growing it to the count the
// server reports.
void DescribeArea(TVdSqlQuery& query, TVdXSQLDA& area, bool params) {
  // Describes into however many entries `area` holds at the moment of the call, choosing
  // isc_dsql_describe_bind for parameters and isc_dsql_describe for columns.
  auto describe = [&] {
    dbclient::IClientLibrary& library = Library(query);
    ISC_STATUS* status = dbclient::CurrentStatusVector();
    query.CheckStatementCall(
        params ? library.isc_dsql_describe_bind(status, query.StatementHandleAddress(), Dialect(query), area.AsXSQLDA())
               : library.isc_dsql_describe(status, query.StatementHandleAddress(), Dialect(query), area.AsXSQLDA()),
        true);
  };
  // One entry is enough to learn the count in sqld; the area is then resized to it and described
  // again only if more than one entry must be filled. For three columns: the first call sets sqld
  // to 3, SetCount(3), and the second call fills all three; with zero or one, no second call is
  // made.
  area.SetCount(1);
  describe();
  const int32_t count = area.AsXSQLDA()->sqld;
  area.SetCount(count);
  if (count > 1) describe();
}

}  // namespace

void Describe(TVdSqlQuery& query, const std::string& sql, const std::vector<std::string>& param_names) {
  // Drops whatever statement the query held before a new handle is allocated into the same
  // address.
  query.FreeHandle();
  query.CheckStatementCall(Library(query).isc_dsql_alloc_statement2(dbclient::CurrentStatusVector(),
                                                                    query.DatabaseHandleAddress(),
                                                                    query.StatementHandleAddress()),
                           true);
  TVdXSQLDA& columns = query.GetColumns();
  // Prepare may describe at most one column here; DescribeArea below describes the columns again
  // at their full count.
  columns.SetCount(1);
  query.CheckStatementCall(Library(query).isc_dsql_prepare(dbclient::CurrentStatusVector(),
                                                           query.TransactionHandleAddress(),
                                                           query.StatementHandleAddress(), 0, sql.c_str(),
                                                           Dialect(query), columns.AsXSQLDA()),
                           true);
  query.SetStatementType(StatementType(query));
  DescribeArea(query, columns, false);
  DescribeArea(query, query.ServerParams(), true);
  // Parameter i is named param_names[i]; this must precede Initialize, just as a parameter scan
  // would.
  for (std::size_t i = 0; i < param_names.size(); ++i) {
    query.ServerParams().AddName(param_names[i], static_cast<int32_t>(i), false);
  }
  columns.Initialize();
  query.ServerParams().Initialize();
  // Only array columns get a TVdArray; the names are cut at the first NUL or at the field's size,
  // because relname and sqlname are fixed-size fields.
  for (int32_t i = 0; i < columns.Count(); ++i) {
    sqllayer::TVdXSQLVAR& column = columns.Var(i);
    if (!column.IsArrayColumn()) continue;
    const XSQLVAR& record = *column.SqlVar();
    column.SetColumnArray(std::make_unique<sqllayer::TVdArray>(
        Library(query), column.SqlVar(), query.DatabaseHandleAddress(), query.TransactionHandleAddress(),
        std::string(record.relname, strnlen(record.relname, sizeof record.relname)),
        std::string(record.sqlname, strnlen(record.sqlname, sizeof record.sqlname))));
  }
  // Marked prepared only after every step above succeeded, since a failed check leaves the
  // function early.
  query.SetPrepared(true);
  query.SetRecordCount(0);
}

}  // namespace sqltest

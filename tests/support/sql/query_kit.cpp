#include "tests/support/sql/query_kit.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <cstring>
#include <memory>

#include "dbclient/status_vector.h"
#include "sqllayer/array/fib_array.h"
#include "sqllayer/database/fib_sql_database.h"
#include "sqllayer/statement/fib_xsqlda.h"
#include "sqllayer/statement/fib_xsqlvar.h"

namespace sqltest {

namespace {

using sqllayer::TFIBSqlQuery;
using sqllayer::TFIBXSQLDA;

dbclient::IIBClientLibrary& Library(TFIBSqlQuery& query) { return query.GetDatabase()->GetClientLibrary(); }

uint16_t Dialect(TFIBSqlQuery& query) { return query.GetDatabase()->SQLDialect(); }

uint8_t StatementType(TFIBSqlQuery& query) {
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
void DescribeArea(TFIBSqlQuery& query, TFIBXSQLDA& area, bool params) {
  auto describe = [&] {
    dbclient::IIBClientLibrary& library = Library(query);
    ISC_STATUS* status = dbclient::CurrentStatusVector();
    query.CheckStatementCall(
        params ? library.isc_dsql_describe_bind(status, query.StatementHandleAddress(), Dialect(query), area.AsXSQLDA())
               : library.isc_dsql_describe(status, query.StatementHandleAddress(), Dialect(query), area.AsXSQLDA()),
        true);
  };
  area.SetCount(1);
  describe();
  const int32_t count = area.AsXSQLDA()->sqld;
  area.SetCount(count);
  if (count > 1) describe();
}

// The user parameter registered under the server parameter's name, or null.
sqllayer::TFIBXSQLVAR* UserTwin(TFIBXSQLDA& user, const sqllayer::TFIBXSQLVAR& server) {
  std::size_t entry = 0;
  if (!user.Names().Find(server.Name(), entry)) return nullptr;
  return &user.Var(std::any_cast<int32_t>(user.Names().Objects(entry)));
}

void CopyUserValues(TFIBSqlQuery& query) {
  TFIBXSQLDA& user = query.UserParams();
  TFIBXSQLDA& server = query.ServerParams();
  if (user.Count() == 0) return;
  for (int32_t i = 0; i < server.Count(); ++i) {
    sqllayer::TFIBXSQLVAR& target = server.Var(i);
    sqllayer::TFIBXSQLVAR* source = UserTwin(user, target);
    if (source == nullptr) continue;
    if (source->ValueStream() != nullptr) {
      target.LoadValueStream(*source->ValueStream());
    } else if (source->IsNull()) {
      target.SetIsNull(true);
    } else {
      target.SetValue(0, 0, sqllayer::TValueChange::CopySqlVar, source->SqlVar());
    }
  }
}

void WriteValueStreams(TFIBSqlQuery& query) {
  TFIBXSQLDA& params = query.ServerParams();
  for (int32_t i = 0; i < params.Count(); ++i) {
    sqllayer::TFIBXSQLVAR& param = params.Var(i);
    runtime::TMemoryStream* stream = param.ValueStream();
    if (stream == nullptr) continue;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    query.CheckStatementCall(Library(query).isc_create_blob2(dbclient::CurrentStatusVector(),
                                                             query.DatabaseHandleAddress(),
                                                             query.TransactionHandleAddress(), &blob, &id, 0,
                                                             nullptr),
                             true);
    const auto* body = reinterpret_cast<const char*>(stream->Memory());
    for (int64_t at = 0; at < stream->Size(); at += 65535) {
      const auto length = static_cast<unsigned short>(std::min<int64_t>(65535, stream->Size() - at));
      query.CheckStatementCall(
          Library(query).isc_put_segment(dbclient::CurrentStatusVector(), &blob, length, body + at), true);
    }
    query.CheckStatementCall(Library(query).isc_close_blob(dbclient::CurrentStatusVector(), &blob), true);
    param.SetAsQuad(id);
  }
}

}  // namespace

void Describe(TFIBSqlQuery& query, const std::string& sql, const std::vector<std::string>& param_names) {
  query.FreeHandle();
  query.CheckStatementCall(Library(query).isc_dsql_alloc_statement2(dbclient::CurrentStatusVector(),
                                                                    query.DatabaseHandleAddress(),
                                                                    query.StatementHandleAddress()),
                           true);
  TFIBXSQLDA& columns = query.GetColumns();
  columns.SetCount(1);
  query.CheckStatementCall(Library(query).isc_dsql_prepare(dbclient::CurrentStatusVector(),
                                                           query.TransactionHandleAddress(),
                                                           query.StatementHandleAddress(), 0, sql.c_str(),
                                                           Dialect(query), columns.AsXSQLDA()),
                           true);
  query.SetStatementType(StatementType(query));
  DescribeArea(query, columns, false);
  DescribeArea(query, query.ServerParams(), true);
  for (std::size_t i = 0; i < param_names.size(); ++i) {
    query.ServerParams().AddName(param_names[i], static_cast<int32_t>(i), false);
  }
  columns.Initialize();
  query.ServerParams().Initialize();
  for (int32_t i = 0; i < columns.Count(); ++i) {
    sqllayer::TFIBXSQLVAR& column = columns.Var(i);
    if (!column.IsArrayColumn()) continue;
    const XSQLVAR& record = *column.SqlVar();
    column.SetColumnArray(std::make_unique<sqllayer::TpFIBArray>(
        Library(query), column.SqlVar(), query.DatabaseHandleAddress(), query.TransactionHandleAddress(),
        std::string(record.relname, strnlen(record.relname, sizeof record.relname)),
        std::string(record.sqlname, strnlen(record.sqlname, sizeof record.sqlname))));
  }
  query.SetPrepared(true);
  query.SetRecordCount(0);
}

void Execute(TFIBSqlQuery& query) {
  CopyUserValues(query);
  WriteValueStreams(query);
  XSQLDA* params = query.ServerParams().Count() > 0 ? query.ServerParams().AsXSQLDA() : nullptr;
  if (query.StatementType() == sqllayer::kStatementSelect ||
      query.StatementType() == sqllayer::kStatementSelectForUpdate) {
    query.CheckStatementCall(Library(query).isc_dsql_execute(dbclient::CurrentStatusVector(),
                                                             query.TransactionHandleAddress(),
                                                             query.StatementHandleAddress(), Dialect(query), params),
                             true);
    query.SetCursorOpen(true);
    query.SetBof(true);
    query.SetEof(false);
    query.SetRecordCount(0);
    return;
  }
  XSQLDA* columns = query.GetColumns().Count() > 0 ? query.GetColumns().AsXSQLDA() : nullptr;
  query.CheckStatementCall(Library(query).isc_dsql_execute2(dbclient::CurrentStatusVector(),
                                                            query.TransactionHandleAddress(),
                                                            query.StatementHandleAddress(), Dialect(query), params,
                                                            columns),
                           true);
}

bool Fetch(TFIBSqlQuery& query) {
  const ISC_STATUS status = Library(query).isc_dsql_fetch(dbclient::CurrentStatusVector(),
                                                          query.StatementHandleAddress(), Dialect(query),
                                                          query.GetColumns().AsXSQLDA());
  if (status == 100) {
    query.CheckStatementCall(0, false);
    query.SetEof(true);
    return false;
  }
  query.CheckStatementCall(status, true);
  query.SetRecordCount(query.GetRecordCount() + 1);
  return true;
}

}  // namespace sqltest

/*
 * Runs a prepared statement through the client library bound to the query's database. Execute
 * first copies each user value into the server parameter of the same name, then turns value
 * streams into blobs, and only then hands the parameter area to the server. Selects leave an open
 * cursor that Fetch reads row by row, counting rows. Any other statement returns its single output
 * row straight into Columns.
 */
#include "sqllayer/statement/query_execution.h"

#include <algorithm>
#include <any>
#include <cstddef>

#include "dbclient/status_vector.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

namespace {

constexpr int16_t kTextBlobSubtype = 1;

dbclient::IClientLibrary& Library(TVdSqlQuery& query) { return query.GetDatabase()->GetClientLibrary(); }

uint16_t Dialect(TVdSqlQuery& query) { return query.GetDatabase()->SQLDialect(); }

// The user parameter registered under the server parameter's name, or null.
TVdXSQLVAR* UserTwin(TVdXSQLDA& user, const TVdXSQLVAR& server) {
  // Find gives the first entry of that name. Its object is the parameter's index as an int32_t, so
  // a name used several times makes the first user parameter feed every server parameter of that
  // name.
  std::size_t entry = 0;
  if (!user.Names().Find(server.Name(), entry)) return nullptr;
  return &user.Var(std::any_cast<int32_t>(user.Names().Objects(entry)));
}

void CopyUserValues(TVdSqlQuery& query) {
  TVdXSQLDA& user = query.UserParams();
  TVdXSQLDA& server = query.ServerParams();
  // Without user parameters the server parameters keep their own values, for example when the text
  // had no markers and both areas have a count of 0.
  if (user.Count() == 0) return;
  for (int32_t i = 0; i < server.Count(); ++i) {
    TVdXSQLVAR& target = server.Var(i);
    TVdXSQLVAR* source = UserTwin(user, target);
    if (source == nullptr) continue;
    // A streamed value is copied before the null flag is looked at. For a text blob the source's
    // descriptor is copied first, so the target takes on its type and subtype before the stream is
    // loaded.
    if (source->ValueStream() != nullptr) {
      // A text held as a text blob travels in its own character set.
      if (source->SQLType() == SQL_BLOB && source->SQLSubtype() == kTextBlobSubtype) {
        target.SetValue(0, 0, TValueChange::CopySqlVar, source->SqlVar());
      }
      target.LoadValueStream(*source->ValueStream());
    } else if (source->IsNull()) {
      // Only the null flag changes; the target keeps its described type.
      target.SetIsNull(true);
    } else {
      target.SetValue(0, 0, TValueChange::CopySqlVar, source->SqlVar());
    }
  }
}

// Each streamed parameter gets a new blob: create, write the body in segments, close, then store
// the blob id in place of the stream.
void WriteValueStreams(TVdSqlQuery& query) {
  TVdXSQLDA& params = query.ServerParams();
  for (int32_t i = 0; i < params.Count(); ++i) {
    TVdXSQLVAR& param = params.Var(i);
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
    // isc_put_segment takes an unsigned short length, so the body goes in pieces of at most 65535
    // bytes. For example, 150000 bytes go as 65535, 65535 and 18930. An empty stream writes no
    // segment but still yields a closed, empty blob.
    for (int64_t at = 0; at < stream->Size(); at += 65535) {
      const auto length = static_cast<unsigned short>(std::min<int64_t>(65535, stream->Size() - at));
      query.CheckStatementCall(
          Library(query).isc_put_segment(dbclient::CurrentStatusVector(), &blob, length, body + at), true);
    }
    query.CheckStatementCall(Library(query).isc_close_blob(dbclient::CurrentStatusVector(), &blob), true);
    param.SetValueStreamIdentifier(id);
  }
}

}  // namespace

void Execute(TVdSqlQuery& query) {
  CopyUserValues(query);
  WriteValueStreams(query);
  // The client takes a null area when there are no parameters.
  XSQLDA* params = query.ServerParams().Count() > 0 ? query.ServerParams().AsXSQLDA() : nullptr;
  if (query.StatementType() == kStatementSelect ||
      query.StatementType() == kStatementSelectForUpdate) {
    query.CheckStatementCall(Library(query).isc_dsql_execute(dbclient::CurrentStatusVector(),
                                                             query.TransactionHandleAddress(),
                                                             query.StatementHandleAddress(), Dialect(query), params),
                             true);
    // Rows are not read here; Fetch reads them from the open cursor.
    query.SetCursorOpen(true);
    query.SetBof(true);
    query.SetEof(false);
    query.SetRecordCount(0);
    return;
  }
  // isc_dsql_execute2 fills the output area in the same call, so no cursor is opened.
  XSQLDA* columns = query.GetColumns().Count() > 0 ? query.GetColumns().AsXSQLDA() : nullptr;
  query.CheckStatementCall(Library(query).isc_dsql_execute2(dbclient::CurrentStatusVector(),
                                                            query.TransactionHandleAddress(),
                                                            query.StatementHandleAddress(), Dialect(query), params,
                                                            columns),
                           true);
}

bool Fetch(TVdSqlQuery& query) {
  const ISC_STATUS status = Library(query).isc_dsql_fetch(dbclient::CurrentStatusVector(),
                                                          query.StatementHandleAddress(), Dialect(query),
                                                          query.GetColumns().AsXSQLDA());
  // 100 is the fetch's end-of-rows status, not a failure. It is checked as status 0, and Eof is
  // set.
  if (status == 100) {
    query.CheckStatementCall(0, false);
    query.SetEof(true);
    return false;
  }
  query.CheckStatementCall(status, true);
  // Counts rows fetched since Execute set the count to 0.
  query.SetRecordCount(query.GetRecordCount() + 1);
  return true;
}

}  // namespace sqllayer

#pragma once
// Executing a prepared TVdSqlQuery and fetching its rows, through the
// query's own database binding and call checks.
#include "sqllayer/statement/sql_query.h"

namespace sqllayer {

// Executes the prepared query. The values of its user parameters (when it
// has any) go into the server parameters of the same names; each server
// parameter's ValueStream is written into a new blob whose identifier the
// parameter then holds. A select opens its cursor (Bof set, RecordCount 0),
// any other statement receives its output row (RETURNING, procedures) in
// Columns.
void Execute(TVdSqlQuery& query);
// The next row into Columns; false at the end (Eof set). Counts RecordCount.
bool Fetch(TVdSqlQuery& query);

}  // namespace sqllayer

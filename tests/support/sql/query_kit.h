#pragma once
// Statement work on a TFIBSqlQuery that the layer leaves to its callers:
// preparing and describing, executing and fetching, all through the query's
// own database binding and call checks.
#include <string>
#include <vector>

#include "sqllayer/statement/fib_sql_query.h"

namespace sqltest {

// Allocates and prepares `sql` on the query's database and transaction, reads
// its statement type, describes the columns and the parameters into Columns
// and ServerParams and initializes both. Each of `param_names` is registered
// for the parameter at its position before the initialization, as a
// parameter scan would. The query ends prepared with RecordCount 0.
void Describe(sqllayer::TFIBSqlQuery& query, const std::string& sql,
              const std::vector<std::string>& param_names = {});
// Writes each parameter's ValueStream into a new blob and gives the
// parameter its identifier, then executes: a select opens its cursor, any
// other statement receives its output row (RETURNING, procedures) in Columns.
void Execute(sqllayer::TFIBSqlQuery& query);
// The next row into Columns; false at the end (Eof set). Counts RecordCount.
bool Fetch(sqllayer::TFIBSqlQuery& query);

}  // namespace sqltest

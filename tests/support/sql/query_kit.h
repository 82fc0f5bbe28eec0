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
// Executes a query prepared by Describe or by its own Prepare. The values of
// its user parameters (when it has any) go into the server parameters of the
// same names; each server parameter's ValueStream is written into a new blob
// whose identifier the parameter then holds. A select opens its cursor, any
// other statement receives its output row (RETURNING, procedures) in Columns.
void Execute(sqllayer::TFIBSqlQuery& query);
// The next row into Columns; false at the end (Eof set). Counts RecordCount.
bool Fetch(sqllayer::TFIBSqlQuery& query);

}  // namespace sqltest

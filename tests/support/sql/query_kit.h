#pragma once
// Statement work on a TVdSqlQuery for tests: describing a statement
// without the query's own Prepare, through the query's database binding and
// call checks.
#include <string>
#include <vector>

#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/query_execution.h"

namespace sqltest {

// Allocates and prepares `sql` on the query's database and transaction, reads
// its statement type, describes the columns and the parameters into Columns
// and ServerParams and initializes both. Each of `param_names` is registered
// for the parameter at its position before the initialization, as a
// parameter scan would. The query ends prepared with RecordCount 0.
void Describe(sqllayer::TVdSqlQuery& query, const std::string& sql,
              const std::vector<std::string>& param_names = {});
// Executing and fetching are the layer's own (Execute, Fetch), also for a
// query prepared by Describe.
using sqllayer::Execute;
using sqllayer::Fetch;

}  // namespace sqltest

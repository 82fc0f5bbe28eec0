#pragma once
// The kind of an SQL statement, found from its leading keywords. The numbers
// are stored and compared by the parameter scan.
#include <cstdint>

namespace sqllayer {

enum class TStatementKind : uint8_t {
  Other = 0,             // anything below does not match (also SET STATISTICS, COMMIT, ...)
  Select = 1,            // SELECT or MERGE
  Update = 2,            // UPDATE
  Insert = 3,            // INSERT
  Delete = 4,            // DELETE
  ExecuteProcedure = 5,  // EXECUTE PROCEDURE
  DataDefinition = 6,    // ALTER, CREATE, COMMENT, DROP, DECLARE, RECREATE, SET GENERATOR
  ExecuteBlock = 7,      // EXECUTE BLOCK
};

}  // namespace sqllayer

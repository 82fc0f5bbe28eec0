/*
 * Creates a database on the shared server through the layer's binding of the client library,
 * detaches at once, and returns the name to attach it by.
 */
#include "tests/support/sql/create_database.h"

#include <ibase.h>

#include "dbclient/client_library.h"
#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "tests/support/firebird_server.h"

namespace sqltest {

std::string CreateDatabase(const std::filesystem::path& path, uint16_t dialect, const std::string& char_set) {
  // For path "/tmp/t.fdb", the name is kServerHost, a colon and "/tmp/t.fdb".
  const std::string name = std::string(testsupport::kServerHost) + ":" + path.string();
  std::string sql = "CREATE DATABASE '" + name + "' USER '" + testsupport::kUser + "' PASSWORD '" +
                    testsupport::kPassword + "' PAGE_SIZE 8192";
  // An empty char_set adds no clause, which leaves the server's default character set.
  if (!char_set.empty()) sql += " DEFAULT CHARACTER SET " + char_set;
  dbclient::TClientLibrary library(kClientLibrary);
  isc_db_handle database = 0;
  isc_tr_handle transaction = 0;
  // Both handles start at zero, as CREATE DATABASE through execute_immediate expects. The call
  // leaves the new attachment in database, which is then detached.
  if (library.isc_dsql_execute_immediate(dbclient::CurrentStatusVector(), &database, &transaction, 0,
                                         sql.c_str(), dialect, nullptr) != 0) {
    dbclient::RaiseStatusError(library, nullptr);
  }
  if (library.isc_detach_database(dbclient::CurrentStatusVector(), &database) != 0) {
    dbclient::RaiseStatusError(library, nullptr);
  }
  return name;
}

}  // namespace sqltest

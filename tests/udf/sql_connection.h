#pragma once
// A small client of the local database server for the tests, on the client
// library linked into the test: one attachment, queries whose columns are all
// VARCHAR (the caller casts), each in a transaction of its own.
#include <ibase.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using SqlRow = std::vector<std::optional<std::string>>;  // nullopt is SQL NULL

class SqlConnection {
 public:
  // database: "<host>:<path>"; attaches as the tests' user.
  explicit SqlConnection(const std::string& database);
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Runs a statement that returns rows and fetches them all. Throws
  // std::runtime_error with the server's message when a call fails.
  std::vector<SqlRow> Query(const std::string& sql);

 private:
  isc_db_handle db_ = 0;
};

}  // namespace testsupport

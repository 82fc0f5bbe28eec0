// Attaches the database named by its last argument, starts a transaction,
// prints its attachment id and ends without closing anything: the layer's
// exit close must end the attachment. How the last session is held is the
// first argument:
//   leaked        a session that is never freed;
//   reattached    a first session attached and destroyed, then a second one
//                 that is never freed;
//   static-owner  a first session attached and destroyed, then a second one
//                 held by an object of static storage, freed among the static
//                 objects at exit.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/sql/sql_test_session.h"

namespace {

std::optional<sqltest::SqlTestSession> static_owner;

void PrintAttachment(sqltest::SqlTestSession& session) {
  std::printf("%s\n", session.QueryText("SELECT CAST(CURRENT_CONNECTION AS VARCHAR(20)) FROM RDB$DATABASE")
                          .at(0)
                          .at(0)
                          ->c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const std::string database = argv[2];
  if (mode != "leaked") {
    sqltest::SqlTestSession first(database);
    first.QueryText("SELECT 1 FROM RDB$DATABASE");
  }
  if (mode == "static-owner") {
    PrintAttachment(static_owner.emplace(database));
  } else {
    // Deliberately never freed: the process ends with the database attached.
    PrintAttachment(*new sqltest::SqlTestSession(database));
  }
  return 0;
}

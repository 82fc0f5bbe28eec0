// Attaches the database named by its argument, starts a transaction, prints
// its attachment id and ends without closing anything: the layer's exit close
// must end the attachment.
#include <cstdio>
#include <memory>

#include "tests/support/sql/sql_test_session.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Deliberately never freed: the process ends with the database attached.
  auto* session = new sqltest::SqlTestSession(argv[1]);
  std::printf("%s\n", session->QueryText("SELECT CAST(CURRENT_CONNECTION AS VARCHAR(20)) FROM RDB$DATABASE")
                          .at(0)
                          .at(0)
                          ->c_str());
  std::fflush(stdout);
  return 0;
}

// Failed service requests against the local Firebird server: the error
// carries the server's own text, shaped line by line, on the failing thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "dbclient/status_vector.h"
#include "tests/dbclient/server_service.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace dbclient {
namespace {

using namespace testsupport;

// This is the server code the worker thread must see when the wrong password is refused.
constexpr ISC_STATUS kLoginRefused = 335544472;

// Every line of a failed call's message ends with "." and CR LF.
::testing::AssertionResult EveryLineEndsWithPeriodAndCrLf(const std::string& message) {
  // An empty message fails at once, so the loop below only runs on text that ends with a period
  // followed by CR LF.
  if (message.empty() || !message.ends_with(".\r\n"))
    return ::testing::AssertionFailure() << "message does not end with .CRLF: " << message;
  for (std::size_t end = message.find("\r\n"); end != std::string::npos;
       end = message.find("\r\n", end + 2)) {
    // The `end == 0` check keeps the code from reading before the string's start when a line is
    // empty.
    if (end == 0 || message[end - 1] != '.')
      return ::testing::AssertionFailure() << "a line without its period: " << message;
  }
  return ::testing::AssertionSuccess();
}

TEST(ServerErrors, EachFailureRaisesTheServersShapedText) {
  // The test needs the local server to answer; without it, the test stops here instead of
  // reporting false errors.
  ASSERT_TRUE(FirebirdServerAnswers());
  ScratchFolder folder;
  struct Case {
    const char* what;
    std::string host, password, database;
    std::vector<std::string> server_lines;
  } cases[] = {
      {"wrong password", kServerHost, "wrong", (folder.Path() / "any.fdb").string(),
       {"Your user name and password are not defined. Ask your database administrator to set up "
        "a Firebird login.\r\n"}},
      {"unknown database", kServerHost, kPassword, (folder.Path() / "missing.fdb").string(),
       {"I/O error during \"open\" operation for file \"" + (folder.Path() / "missing.fdb").string() +
            "\".\r\n",
        "Error while trying to open file.\r\n", "No such file or directory.\r\n"}},
      {"unreachable server", kUnreachableHost, kPassword, (folder.Path() / "any.fdb").string(),
       {"Unable to complete network request to host \"127.0.0.3\".\r\n",
        "Failed to establish a connection.\r\n"}},
  };
  for (const Case& c : cases) {
    TVdBackupService backup;
    ConnectToServer(backup, c.host, c.password);
    backup.SetDatabaseName(c.database);
    backup.BackupFile().Add((folder.Path() / "never.fbk").string());
    try {
      // `RunToEnd` activates the component before it starts the service, so a failure can come
      // from the attach as well as from the run.
      RunToEnd(backup);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EVdServerError& error) {
      std::string message = error.what();
      EXPECT_TRUE(EveryLineEndsWithPeriodAndCrLf(message)) << c.what;
      std::string expected_lines;
      for (const std::string& line : c.server_lines) expected_lines += line;
      // The server's lines must appear together and in order, which is why they are joined before
      // the search.
      EXPECT_NE(message.find(expected_lines), std::string::npos) << c.what << ":\n" << message;
      // The message must end with the server's own text, so any shaping added by the client goes
      // before it.
      EXPECT_EQ(message.substr(message.size() - error.ServerText().size()), error.ServerText());
      EXPECT_NE(error.ServerErrorCode(), 0) << c.what;
      EXPECT_EQ(error.Raiser(), &backup);
    }
    // After a failure the component must be left detached.
    EXPECT_FALSE(backup.Active()) << c.what;
  }
}

TEST(ServerErrors, AFailureShowsOnlyInTheStatusVectorOfItsThread) {
  ASSERT_TRUE(FirebirdServerAnswers());
  std::fill(std::begin(CurrentStatusArray()), std::end(CurrentStatusArray()), 0);
  bool failed_on_worker = false;
  bool worker_vector_has_code = false;
  // The flags are captured by reference and read only after `join`, which orders the worker's
  // writes before the reads.
  std::thread worker([&] {
    TVdBackupService backup;
    ConnectToServer(backup, kServerHost, "wrong");
    try {
      backup.SetActive(true);
    } catch (const EVdServerError& error) {
      failed_on_worker = error.ServerErrorCode() == kLoginRefused;
      worker_vector_has_code = StatusVectorHasCode({kLoginRefused});
    }
  });
  worker.join();
  EXPECT_TRUE(failed_on_worker);
  EXPECT_TRUE(worker_vector_has_code);
  EXPECT_FALSE(StatusVectorHasCode({kLoginRefused}));
  EXPECT_EQ(CurrentStatusArray()[1], 0);
}

}  // namespace
}  // namespace dbclient

#pragma once
// The build's own Firebird server that scripts/firebird starts for the tests
// (scripts/test starts and stops it around the run).
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// "127.0.0.1/<port>": the server as a task's Server names it and as it stands
// before ":" in a database or service name. The port is the build's setting.
extern const char* const kServerHost;
inline constexpr const char* kUser = "SYSDBA";
inline constexpr const char* kPassword = "masterkey";
// A loopback address on which nothing listens.
inline constexpr const char* kUnreachableHost = "127.0.0.3";

// Success when the server answers on its port; a test that needs the server
// asserts this, so a missing server fails the test instead of skipping it.
::testing::AssertionResult FirebirdServerAnswers();

// The client library as the loader finds it by its bare name.
std::string ClientLibraryName();

// Runs SQL through isql-fb against the build's server (the statements connect or
// create the database themselves); returns its output. Throws
// std::runtime_error carrying the output when isql reports an error.
std::string RunIsql(const std::string& sql);

// "CREATE DATABASE '<host>:<path>' USER ... PASSWORD ...;" for the build's
// server, or the server host names.
std::string CreateDatabaseStatement(const std::string& path, const std::string& host = kServerHost);
// "CONNECT '<host>:<path>' USER ... PASSWORD ...;" for the build's server, or
// the server host names.
std::string ConnectStatement(const std::string& path, const std::string& host = kServerHost);

// The databases the server has open now, as its service manager lists them.
std::string DatabasesInUse();

// While it lives, the database lets in no client program but isql-fb (which
// sets it up) and the server's own services: its ON CONNECT trigger refuses
// every other attachment with "client programs are refused here".
class ClientProgramsRefused {
 public:
  explicit ClientProgramsRefused(std::string path);
  ~ClientProgramsRefused();
  ClientProgramsRefused(const ClientProgramsRefused&) = delete;
  ClientProgramsRefused& operator=(const ClientProgramsRefused&) = delete;

 private:
  std::string path_;
};

}  // namespace testsupport

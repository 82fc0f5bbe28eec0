/*
 * Helpers for tests against the shared Firebird server on the loopback address. They cover a port
 * probe, the SQL text that attaches to or creates a database, and runners for fbsvcmgr and isql-fb
 * that capture both output streams and throw on failure. RunIsql writes the SQL to a script in a
 * scratch folder. ClientProgramsRefused uses RunIsql to install an ON CONNECT trigger on a
 * database and to drop it again in its destructor.
 */
#include "tests/support/firebird_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "tests/support/scratch_folder.h"

namespace testsupport {

const char* const kServerHost = VARDECK_FIREBIRD_SERVER;

namespace {

constexpr const char* kServerAddress = "127.0.0.1";

// A plain TCP connect, true only when something accepts on host:port; the socket is closed at
// once.
bool PortAnswers(const char* host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, host, &address.sin_addr);
  bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

::testing::AssertionResult FirebirdServerAnswers() {
  if (PortAnswers(kServerAddress, VARDECK_FIREBIRD_PORT)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no Firebird server answers on " << kServerAddress << ":"
                                       << VARDECK_FIREBIRD_PORT << "; start it with scripts/firebird";
}

std::string ClientLibraryName() { return "libfbclient.so.2"; }

std::string CreateDatabaseStatement(const std::string& path, const std::string& host) {
  return "CREATE DATABASE " + Quoted(host + ":" + path) + " USER " +
         Quoted(kUser) + " PASSWORD " + Quoted(kPassword) + ";\n";
}

std::string ConnectStatement(const std::string& path, const std::string& host) {
  return "CONNECT " + Quoted(host + ":" + path) + " USER " +
         Quoted(kUser) + " PASSWORD " + Quoted(kPassword) + ";\n";
}

namespace {

// Runs a shell command and returns its output; throws when it fails.
std::string CommandOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose returns the command's wait status, so a nonzero exit or a signal throws. The exception
  // carries the output, error messages included through 2>&1.
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed:\n" + output);
  return output;
}

}  // namespace

std::string DatabasesInUse() {
  return CommandOutput("fbsvcmgr " + std::string(kServerHost) + ":service_mgr user " + kUser + " password " +
                       kPassword + " info_svr_db_info 2>&1");
}

std::string RunIsql(const std::string& sql) {
  ScratchFolder folder;
  std::string script = folder.Path() / "script.sql";
  // The temporary stream is flushed and closed at the end of this statement, before isql-fb reads
  // the file. SET BAIL ON stops the script at the first failing statement, and the trailing COMMIT
  // keeps what the script did.
  std::ofstream(script) << "SET BAIL ON;\n" << sql << "\nCOMMIT;\n";
  std::string command = "isql-fb -q -i '" + script + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run isql-fb");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = ::pclose(pipe);
  // Output holding "Statement failed" counts as a failure whatever the exit status.
  if (status != 0 || output.find("Statement failed") != std::string::npos)
    throw std::runtime_error("isql-fb failed:\n" + output);
  return output;
}

ClientProgramsRefused::ClientProgramsRefused(std::string path) : path_(std::move(path)) {
  // SET TERM switches the terminator to ^, so the semicolons inside the trigger body do not end
  // the CREATE TRIGGER statement. The trigger raises the exception for any client whose process
  // path does not end in /isql-fb.
  RunIsql(ConnectStatement(path_) +
          "CREATE EXCEPTION CLIENT_PROGRAMS_REFUSED 'client programs are refused here';\n"
          "SET TERM ^;\n"
          "CREATE TRIGGER REFUSE_CLIENT_PROGRAMS ON CONNECT AS BEGIN\n"
          "  IF (RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS') NOT LIKE '%/isql-fb') THEN\n"
          "    EXCEPTION CLIENT_PROGRAMS_REFUSED;\n"
          "END^\n"
          "SET TERM ;^\n");
}

ClientProgramsRefused::~ClientProgramsRefused() {
  try {
    // The trigger is dropped before the exception it raises. isql-fb still gets in because the
    // trigger lets it pass, and a failure is reported to the test instead of being thrown out of a
    // destructor.
    RunIsql(ConnectStatement(path_) + "DROP TRIGGER REFUSE_CLIENT_PROGRAMS;\nDROP EXCEPTION CLIENT_PROGRAMS_REFUSED;\n");
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

}  // namespace testsupport

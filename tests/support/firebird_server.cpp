#include "tests/support/firebird_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/scratch_folder.h"

namespace testsupport {

const char* const kServerHost = VARDECK_FIREBIRD_SERVER;

namespace {

constexpr const char* kServerAddress = "127.0.0.1";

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

std::string CreateDatabaseStatement(const std::string& path) {
  return "CREATE DATABASE " + Quoted(std::string(kServerHost) + ":" + path) + " USER " +
         Quoted(kUser) + " PASSWORD " + Quoted(kPassword) + ";\n";
}

std::string ConnectStatement(const std::string& path) {
  return "CONNECT " + Quoted(std::string(kServerHost) + ":" + path) + " USER " +
         Quoted(kUser) + " PASSWORD " + Quoted(kPassword) + ";\n";
}

std::string RunIsql(const std::string& sql) {
  ScratchFolder folder;
  std::string script = folder.Path() / "script.sql";
  std::ofstream(script) << "SET BAIL ON;\n" << sql << "\nCOMMIT;\n";
  std::string command = "isql-fb -q -i '" + script + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run isql-fb");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = ::pclose(pipe);
  if (status != 0 || output.find("Statement failed") != std::string::npos)
    throw std::runtime_error("isql-fb failed:\n" + output);
  return output;
}

}  // namespace testsupport

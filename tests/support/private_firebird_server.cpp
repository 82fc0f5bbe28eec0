/*
 * Runs a second Firebird server for one test through scripts/firebird, on a port picked when the
 * object is made. The constructor starts it, Start restarts it after Kill, and Stop shuts it down;
 * Stop runs from the destructor and when the start fails. Kill takes the process id that the
 * script leaves in the server's folder and polls /proc until that process is gone.
 */
#include "tests/support/private_firebird_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/child_process.h"

namespace testsupport {

namespace {

// A port of 127.0.0.1 on which nothing listens now: one the system hands out.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("cannot open a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  socklen_t length = sizeof address;
  // Binding to port 0 (the address is zeroed) lets the system pick a port, which getsockname reads
  // back. The socket is then closed, so the port is free only at this moment.
  const bool found = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!found) throw std::runtime_error("cannot find a free port");
  return ntohs(address.sin_port);
}

// Tells whether the process is gone or only waits to be collected.
bool Ended(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  // The name in /proc/<pid>/stat is in parentheses and may itself hold ')', so the last one is
  // used, and the state letter follows it after a blank. A missing file gives empty text and
  // counts as gone; a zombie ('Z') counts as ended.
  return name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

}  // namespace

PrivateFirebirdServer::PrivateFirebirdServer(std::filesystem::path folder)
    : folder_(std::move(folder)), port_(FreePort()), host_("127.0.0.1/" + std::to_string(port_)) {
  try {
    Start();
  } catch (...) {
    // A throwing constructor runs no destructor, so a partly started server is stopped here.
    Stop();
    throw;
  }
}

PrivateFirebirdServer::~PrivateFirebirdServer() { Stop(); }

void PrivateFirebirdServer::Stop() noexcept {
  try {
    Script("stop");
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

void PrivateFirebirdServer::Start() { Script("start"); }

::testing::AssertionResult PrivateFirebirdServer::Kill() {
  std::ifstream pid_file(folder_ / "firebird-server" / "firebird.pid");
  pid_t process = 0;
  if (!(pid_file >> process) || process <= 0 || ::kill(process, SIGKILL) != 0)
    return ::testing::AssertionFailure() << "the process of the server on " << host_ << " is unknown";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls once a millisecond for at most ten seconds.
  while (!Ended(process)) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "the server's process " << process << " did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::testing::AssertionSuccess();
}

void PrivateFirebirdServer::Script(const std::string& action) const {
  // sh -c runs the script as $0 with the action as $1, its standard error joined to its output so
  // that ReadAll collects both. env hands the script this server's folder and port.
  ChildProcess script({"env", "VARDECK_BUILD_DIR=" + folder_.string(), "VARDECK_FIREBIRD_PORT=" + std::to_string(port_),
                       "sh", "-c", "exec \"$0\" \"$1\" 2>&1", VARDECK_SOURCE_DIR "/scripts/firebird", action});
  script.CloseInput();
  // Reading to the end before Wait keeps the script from blocking on a full pipe.
  const std::string output = script.ReadAll();
  const int status = script.Wait();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("scripts/firebird " + action + " failed for " + host_ + ":\n" + output);
}

}  // namespace testsupport

#pragma once
// A Firebird server of one test's own, which the test may kill outright: a
// second instance of the build's server (see scripts/firebird) with its root
// and lock folder in a folder of the test's, on a free port of 127.0.0.1. The
// suite's shared server, which other tests use meanwhile, is left alone. The
// server is stopped when the object goes, whatever the test did to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

class PrivateFirebirdServer {
 public:
  // Starts the server, its files in "<folder>/firebird-server"; the folder
  // must exist and the firebird user must reach it. Throws
  // std::runtime_error with what scripts/firebird said when it does not start.
  explicit PrivateFirebirdServer(std::filesystem::path folder);
  ~PrivateFirebirdServer();
  PrivateFirebirdServer(const PrivateFirebirdServer&) = delete;
  PrivateFirebirdServer& operator=(const PrivateFirebirdServer&) = delete;

  // "127.0.0.1/<port>": the server as a task's Server names it and as it
  // stands before ":" in a database or service name.
  const std::string& Host() const { return host_; }

  // Starts the server again after Kill; throws as the constructor does.
  void Start();
  // Kills the server's process with SIGKILL, as a crash would end it:
  // success once the process is gone (it may be called where an exception
  // cannot go, as on a thread of its own).
  ::testing::AssertionResult Kill();

 private:
  // Runs scripts/firebird with action for this server. Throws
  // std::runtime_error carrying what it said when it fails.
  void Script(const std::string& action) const;
  // Stops the server, if it runs; a failure to stop it fails the test.
  void Stop() noexcept;

  std::filesystem::path folder_;
  int port_;
  std::string host_;
};

}  // namespace testsupport

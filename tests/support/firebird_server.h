#pragma once
// The local Firebird server that scripts/firebird starts for the tests.
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline constexpr const char* kServerHost = "127.0.0.1";
inline constexpr const char* kUser = "SYSDBA";
inline constexpr const char* kPassword = "masterkey";
// A loopback address on which nothing listens.
inline constexpr const char* kUnreachableHost = "127.0.0.3";

// Success when the server answers on its port; a test that needs the server
// asserts this, so a missing server fails the test instead of skipping it.
::testing::AssertionResult FirebirdServerAnswers();

// The client library as the loader finds it by its bare name.
std::string ClientLibraryName();

// Runs SQL through isql-fb against the local server (the statements connect or
// create the database themselves); returns its output. Throws
// std::runtime_error carrying the output when isql reports an error.
std::string RunIsql(const std::string& sql);

// "CREATE DATABASE '<host>:<path>' USER ... PASSWORD ...;" for the local server.
std::string CreateDatabaseStatement(const std::string& path);
// "CONNECT '<host>:<path>' USER ... PASSWORD ...;" for the local server.
std::string ConnectStatement(const std::string& path);

}  // namespace testsupport

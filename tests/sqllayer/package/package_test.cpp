// The installed package used by a project of its own: built against the
// installed files only, run against the database server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/firebird_server.h"

namespace {

// Splits on '\n' only, so a '\r' stays at the end of its line, and a final newline adds no empty
// last line. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(SqlPackage, AConsumerFindsBuildsAttachesAndRuns) {
  // Without an answering server the test stops here instead of reporting the consumer's failures.
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::ChildProcess consumer(
      {"bash", PACKAGE_TEST_SCRIPT, PROJECT_BUILD_FOLDER, CONSUMER_SOURCE_FOLDER, testsupport::kServerHost});
  const std::string output = consumer.ReadAll();
  const int status = consumer.Wait();
  // A child stopped by a signal fails just like a nonzero exit, and the whole output goes with the
  // failure message.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  // The text-blob lines come in the order in which the consumer reports its connections.
  const std::vector<std::string> expected = {
      "library libfbclient.so.2",
      "error -204",
      "kind 3 utf8 1",
      "attached 0",
      "load error [Can't load library libno-such-client.so ]",
      "macro parameter: server 1 macro names Y ids 2",
      "char(5) [ab   ] literals [x] [\xC3\xA9]",
      "char(5) [\xC3\xA9\xE2\x82\xAC   ] literals [x] [\xC3\xA9]",
      "utf8 char(3)[2] [ab ] [\xC3\xA9\xE2\x82\xAC ]",
      "win1252 char(3)[2] [ab ] [\xC3\xA9  ]",
      "parameters [F09F9880] long text refused -303 [hello again] [F09F988020]",
      "helpers [  padded] 123.45 Module.Query ABC woken 1 [Invalid data conversion.]",
      "text blobs, WIN1251 connection: as their characters",
      "text blobs, ISO8859_1 connection: as their characters",
      "text blobs, WIN1252 connection: as their characters",
      "text blobs, NONE connection: as their characters",
      "text blobs, UTF8 connection: as their characters",
      "time 23:59:59.9990",
  };
  // The vectors are compared whole, so an extra, missing or reordered line fails, and each line
  // must match byte for byte, trailing spaces included.
  EXPECT_EQ(Lines(output), expected);
}

}  // namespace

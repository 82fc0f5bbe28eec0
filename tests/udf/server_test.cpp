// tovrik inside the real Firebird server: a database declares the functions
// from tovrik.sql and calls them from SQL, also from many connections at once.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/udf/sql_connection.h"

namespace testsupport {
namespace {

// The declarations of tovrik.sql, naming this build's library by its path:
// the server then loads this very library, also where its UdfAccess lists
// other folders that hold a "tovrik" of their own.
std::string Declarations() {
  // Reads the whole SQL file into one string, so that every declaration can be rewritten in a
  // single pass.
  std::ifstream file(TOVRIK_SQL);
  std::stringstream text;
  text << file.rdbuf();
  // Builds the path of a file named "tovrik" in the SQL file's folder, with no extension, as in
  // the original clause. For example, /build/udf/tovrik.sql gives /build/udf/tovrik.
  const std::string module = std::filesystem::path(TOVRIK_SQL).replace_filename("tovrik").string();
  // regex_replace rewrites every occurrence, so each declaration points at this build's library.
  return std::regex_replace(text.str(), std::regex("MODULE_NAME 'tovrik'"), "MODULE_NAME '" + module + "'");
}

class TovrikInServer : public ::testing::Test {
 protected:
  // Each test gets a fresh database in its own scratch folder. The creation statement and the
  // declarations run in one isql script, and database_ takes the "host:path" form that
  // SqlConnection expects.
  void SetUp() override {
    ASSERT_TRUE(FirebirdServerAnswers());
    std::string path = (folder_.Path() / "tovrik.fdb").string();
    database_ = std::string(kServerHost) + ":" + path;
    RunIsql(CreateDatabaseStatement(path) + Declarations());
  }

  ScratchFolder folder_;
  std::string database_;
};

// One value of an expression, cast to text by the server; nullopt is NULL.
std::optional<std::string> Value(SqlConnection& connection, const std::string& expression) {
  // The cast is needed because Query accepts only VARCHAR columns, with buffers of 32765 bytes.
  // rdb$database holds a single row, so at(0) reads that row.
  auto rows = connection.Query("SELECT CAST(" + expression + " AS VARCHAR(32765)) FROM rdb$database");
  return rows.at(0).at(0);
}

// These cases check what passes through the SQL declarations. TIMESTAMP '1858-11-17 00:00:00' is
// day 0 at time 0, the zero timestamp, so it gives NULL. Swap16(NULL) answers 0 while
// IntToHex(NULL) answers NULL. Widths far above 32767 still produce exactly 32767 characters.
TEST_F(TovrikInServer, EveryFunctionAnswersFromSql) {
  const struct {
    const char* expression;
    std::optional<std::string> expected;
  } cases[] = {
      {"RoundTS(TIMESTAMP '2024-01-15 10:07:29', 15)", "2024-01-15 10:00:00.0000"},
      {"RoundTS(TIMESTAMP '2024-01-15 23:50:00', 60)", "2024-01-16 00:00:00.0000"},
      {"RoundTS(TIMESTAMP '2024-01-15 00:00:00', 7)", "2024-01-14 23:57:00.0000"},
      {"RoundTS(TIMESTAMP '2024-01-15 10:29:59.9', 60)", "2024-01-15 10:00:00.0000"},
      {"RoundTS(TIMESTAMP '2024-01-15 10:07:29.9', 0)", "2024-01-15 10:07:29.0000"},
      {"RoundTS(TIMESTAMP '2024-01-15 10:07:31', -15)", "2024-01-15 10:15:00.0000"},
      {"RoundTS(TIMESTAMP '1858-11-17 00:00:00', 15)", std::nullopt},
      {"RoundTS(NULL, 15)", std::nullopt},
      {"RoundTS(TIMESTAMP '2024-01-15 10:07:29', NULL)", std::nullopt},
      {"RoundTS(TIMESTAMP '9999-12-31 23:50:00', 60)", std::nullopt},
      {"HexToInt('ff')", "255"},
      {"HexToInt('FFFFFFFFFFFFFFFF')", "-1"},
      {"HexToInt('7FFFFFFFFFFFFFFF')", "9223372036854775807"},
      {"HexToInt('10000000000000000')", "0"},
      {"HexToInt('0x10')", "0"},
      {"HexToInt('')", "0"},
      {"HexToInt(NULL)", "0"},
      {"IntToHex(255)", "FF"},
      {"IntToHex(0)", "0"},
      {"IntToHex(-256)", "FFFFFFFFFFFFFF00"},
      {"IntToHex(NULL)", std::nullopt},
      {"Swap16(305419896)", "30806"},
      {"Swap16(-1)", "65535"},
      {"Swap16(NULL)", "0"},
      {"Swap32(255)", "4278190080"},
      {"Swap32(305419896)", "2018915346"},
      {"Swap32(NULL)", "0"},
      {"Swap32s(255)", "-16777216"},
      {"Swap32s(NULL)", "0"},
      {"FormatStr('%1:s %0:s', 'x', 'y', '', '', '')", "y x"},
      {"FormatStr('%5s%-5s|', 'ab', 'cd', '', '', '')", "   abcd   |"},
      {"FormatStr('%.2s', 'abcdef', '', '', '', '')", "ab"},
      {"FormatStr('[%s][%s]', NULL, 'b', NULL, NULL, NULL)", "[][b]"},
      {"FormatStr(NULL, 'a', 'b', 'c', 'd', 'e')", ""},
      {"FormatStr('100%', '', '', '', '', '')", "100"},
      {"FormatStr('%d', '1', '', '', '', '')",
       "UDF exception: Format '%d' invalid or incompatible with argument"},
      {"FormatStr('%5:s', '', '', '', '', '')", "UDF exception: No argument for format '%5:s'"},
      {"CHAR_LENGTH(FormatStr('%10000s', 'x', '', '', '', ''))", "10000"},
      {"CHAR_LENGTH(FormatStr('%32767s', 'x', '', '', '', ''))", "32767"},
      {"CHAR_LENGTH(FormatStr('%40000s', 'x', '', '', '', ''))", "32767"},
      {"CHAR_LENGTH(FormatStr('%2147483647s', 'x', '', '', '', ''))", "32767"},
      {"CHAR_LENGTH(FormatStr('%0:-99999999999999999999s', 'x', '', '', '', ''))", "32767"},
      {"FormatStr('%.2147483647s|', 'abc', '', '', '', '')", "abc|"},
  };
  SqlConnection connection(database_);
  for (const auto& c : cases) EXPECT_EQ(Value(connection, c.expression), c.expected) << c.expression;
}

// Rows of IntToHex and FormatStr over inputs of this connection only.
std::string DistinctCallsStatement(int connection, std::int64_t base, int rows) {
  // Each row holds the hex of base + i and "c<connection>:" followed by i, left-justified in six
  // characters, then "|". For connection 3 and i = 42, f is "c3:42    |". The INTEGER i is turned
  // into text by the server before FormatStr sees it.
  return "EXECUTE BLOCK RETURNS (h VARCHAR(17), f VARCHAR(64)) AS DECLARE i INTEGER = 0; BEGIN "
         "WHILE (i < " + std::to_string(rows) + ") DO BEGIN "
         "h = IntToHex(" + std::to_string(base) + " + i); "
         "f = FormatStr('%s:%-6s|', 'c" + std::to_string(connection) + "', i, '', '', ''); "
         "SUSPEND; i = i + 1; END END";
}

// Uppercase hex of the two's-complement bits with no leading zeros, matching IntToHex. 17 bytes
// hold 16 digits plus the NUL.
std::string Hex(std::int64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%" PRIX64, static_cast<std::uint64_t>(value));
  return text;
}

TEST_F(TovrikInServer, ConcurrentConnectionsEachGetTheirOwnResults) {
  constexpr int kConnections = 16;
  constexpr int kRows = 5000;
  // The latch holds every thread until all 16 have tried to connect, so the queries run at the
  // same time rather than one after another.
  std::latch allConnected(kConnections);
  std::vector<std::string> failures(kConnections);
  std::vector<std::thread> threads;
  for (int c = 0; c < kConnections; ++c) {
    threads.emplace_back([&, c] {
      std::unique_ptr<SqlConnection> connection;
      try {
        connection = std::make_unique<SqlConnection>(database_);
      } catch (const std::exception& e) {
        failures[c] = e.what();
      }
      // A thread whose connect failed still arrives at the latch. Without that, the other threads
      // would wait forever.
      allConnected.arrive_and_wait();
      if (!connection) return;
      // Each connection gets its own range. Connection 0 starts at 1 << 40, which Hex shows as
      // "10000000000", and 5000 rows never reach the next connection's base. A result leaking from
      // another thread's buffer would show a wrong prefix.
      const std::int64_t base = (std::int64_t{c} + 1) << 40;
      try {
        auto rows = connection->Query(DistinctCallsStatement(c, base, kRows));
        if (rows.size() != kRows) failures[c] = "rows: " + std::to_string(rows.size());
        // The loop stops at the first mismatch, so only the first failure of each connection is
        // kept. Only thread c writes failures[c], and the main thread reads it after join.
        for (int i = 0; i < static_cast<int>(rows.size()) && failures[c].empty(); ++i) {
          std::string number = std::to_string(i);
          // kRows = 5000 keeps i to at most four digits, so the right padding is always at least
          // two spaces.
          std::string f = "c" + std::to_string(c) + ":" + number +
                          std::string(6 - number.size(), ' ') + "|";
          if (rows[i][0] != Hex(base + i) || rows[i][1] != f)
            failures[c] = "row " + std::to_string(i) + ": " + rows[i][0].value_or("NULL") + " " +
                          rows[i][1].value_or("NULL");
        }
      } catch (const std::exception& e) {
        failures[c] = e.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // An empty text means that connection passed.
  for (int c = 0; c < kConnections; ++c) EXPECT_EQ(failures[c], "") << "connection " << c;
}

}  // namespace
}  // namespace testsupport

/*
 * Creates, fills and drops the benchmark database by writing each SQL batch to bench.sql in the
 * given folder and running it through isql-fb with its output discarded. Every batch reuses that
 * one script name, so batches on one folder must run one after another.
 */
#include "bench/sample_database.h"

#include <fstream>

#include "bench/bench_tools.h"

namespace bench {

const char* const kServer = VARDECK_FIREBIRD_SERVER;

namespace {

void RunIsql(const std::string& folder, const std::string& sql) {
  const std::string script = folder + "/bench.sql";
  // SET BAIL ON stops isql at the first failing statement. The stream is a temporary, so the
  // script is flushed and closed before Shell runs it.
  std::ofstream(script) << "SET BAIL ON;\n" << sql;
  Shell("isql-fb -q -i '" + script + "' >/dev/null");
}

}  // namespace

void CreateSampleDatabase(const std::string& folder, const std::string& database, int megabytes) {
  // Each row holds 27 UUID strings of 36 characters, 972 in all, so about 1024 rows make a
  // megabyte: 200 MB gives 204800 rows.
  const int rows = megabytes * 1024;
  // SET TERM swaps the terminator to ^ so that the semicolons inside EXECUTE BLOCK stay part of
  // the block.
  RunIsql(folder, "CREATE DATABASE '" + std::string(kServer) + ":" + database + "' USER '" + kUser +
                      "' PASSWORD '" + kPassword + "' PAGE_SIZE 16384;\n"
                      "CREATE TABLE ROWS_OF_TEXT (ID INTEGER NOT NULL PRIMARY KEY, BODY VARCHAR(1000));\n"
                      "COMMIT;\nSET TERM ^;\n"
                      "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE s VARCHAR(1000); DECLARE k INTEGER;\n"
                      "BEGIN WHILE (i < " + std::to_string(rows) + ") DO BEGIN\n"
                      "  s = ''; k = 0;\n"
                      "  WHILE (k < 27) DO BEGIN s = s || UUID_TO_CHAR(GEN_UUID()); k = k + 1; END\n"
                      "  INSERT INTO ROWS_OF_TEXT VALUES (:i, :s); i = i + 1;\n"
                      "END END^\nSET TERM ;^\nCOMMIT;\n");
}

void AddSmallTables(const std::string& folder, const std::string& database, int tables) {
  std::string sql = "CONNECT '" + std::string(kServer) + ":" + database + "' USER '" + kUser + "' PASSWORD '" +
                    kPassword + "';\n";
  for (int table = 1; table <= tables; ++table) {
    const std::string name = "SMALL_" + std::to_string(table);
    sql += "CREATE TABLE " + name +
           " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(12,2), CREATED TIMESTAMP);\n"
           "INSERT INTO " + name + " VALUES (1, 'first', 1.5, CURRENT_TIMESTAMP);\n";
    // The final COMMIT covers the tables after the last multiple of 200, so 2050 tables end in ten
    // commits here and one more after the loop.
    if (table % 200 == 0) sql += "COMMIT;\n";
  }
  RunIsql(folder, sql + "COMMIT;\n");
}

void DropDatabase(const std::string& folder, const std::string& database) {
  RunIsql(folder, "CONNECT '" + std::string(kServer) + ":" + database + "' USER '" + kUser + "' PASSWORD '" +
                      kPassword + "';\nDROP DATABASE;\n");
}

std::string ServiceCommand(const std::string& action) {
  return "fbsvcmgr " + std::string(kServer) + ":service_mgr user " + kUser + " password " + kPassword + " " + action;
}

}  // namespace bench

#pragma once
// Preparation on databases of the local server: one of SQL dialect 1 and one
// of dialect 3, both holding the table P and the generator G, made once per
// test suite; connections in UTF8 or WIN1251. The application's logger and
// statistics sink, as an application would give them to a database, record
// what they are told.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sqllayer/database/sql_logger.h"
#include "tests/sqllayer/statement/query_fixture.h"

namespace sqltest {

inline constexpr const char* kTableP =
    "CREATE TABLE P (ID INTEGER NOT NULL, NAME VARCHAR(20), NOTE BLOB SUB_TYPE TEXT, TS TIMESTAMP, "
    "N NUMERIC(9,2), AI INTEGER[3], AS2 SMALLINT[2])";

struct Connection {
  uint16_t dialect;
  const char* char_set;
};
inline constexpr Connection kConnections[] = {{1, "UTF8"}, {3, "UTF8"}, {1, "WIN1251"}, {3, "WIN1251"}};

class PrepareTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::ScratchFolder>();
    for (uint16_t dialect : {1, 3}) {
      databases_[dialect] = CreateDatabase(folder_->Path() / ("p" + std::to_string(dialect) + ".fdb"), dialect, "UTF8");
      SqlTestSession session(databases_[dialect]);
      session.ExecuteImmediate(kTableP);
      session.ExecuteImmediate("CREATE GENERATOR G");
      session.Commit();
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }
  void SetUp() override { ASSERT_TRUE(testsupport::FirebirdServerAnswers()); }

  static const std::string& Database(uint16_t dialect) { return databases_[dialect]; }

 private:
  static inline std::unique_ptr<testsupport::ScratchFolder> folder_;
  static inline std::map<uint16_t, std::string> databases_;
};

struct LoggedEvent {
  std::string component, stage, sql;
  int reserved;
};

class EventLog : public sqllayer::ISQLLogger {
 public:
  void LogStatementEvent(const std::string& component, const std::string& stage, const std::string& sql,
                         int reserved) override {
    events.push_back({component, stage, sql, reserved});
  }
  std::vector<LoggedEvent> events;
};

class StatisticsSink : public sqllayer::ISqlStatistics {
 public:
  void IncrementValue(const std::string& sql, const std::string& key) override { ++counts[sql + "|" + key]; }
  void SetTextValue(const std::string& sql, const std::string& key, const std::string& value) override {
    texts[sql + "|" + key] = value;
  }
  bool IsGathering() override { return gathering; }
  bool gathering = true;
  std::map<std::string, int> counts;
  std::map<std::string, std::string> texts;
};

// The query's SQL becomes `sql` (one line).
inline void SetSql(sqllayer::TVdSqlQuery& query, const std::string& sql) {
  query.SQL().Clear();
  query.SQL().Add(sql);
}

}  // namespace sqltest

#pragma once
// Queries on the table T that every statement test shares, in databases of
// the local server made once per test suite.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/component.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/query_kit.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqltest {

inline constexpr const char* kTableT =
    "CREATE TABLE T (ID INTEGER NOT NULL, B BOOLEAN, S SMALLINT, N NUMERIC(18,2), N6 NUMERIC(18,6), "
    "N4 NUMERIC(4,2), D DECIMAL(9,3), V VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI, "
    "W VARCHAR(10) CHARACTER SET WIN1251, C CHAR(5) CHARACTER SET NONE, O CHAR(8) CHARACTER SET OCTETS, "
    "BL BLOB SUB_TYPE TEXT CHARACTER SET WIN1251, BB BLOB SUB_TYPE BINARY, F FLOAT, DP DOUBLE PRECISION, "
    "DT DATE, TM TIME, TS TIMESTAMP, BI BIGINT, AI INTEGER[3])";

// The query "DataModule1.Query1" on a session's database and transaction;
// freed before the session detaches.
class BoundQuery {
 public:
  explicit BoundQuery(SqlTestSession& session) : query_(runtime::MakeOwned<sqllayer::TVdSqlQuery>(module_)) {
    module_.SetName("DataModule1");
    query_.SetName("Query1");
    query_.SetDatabase(&session.Database());
    query_.SetTransaction(&session.Transaction());
  }
  sqllayer::TVdSqlQuery& operator*() { return query_; }
  sqllayer::TVdSqlQuery* operator->() { return &query_; }

 private:
  runtime::TComponent module_;
  sqllayer::TVdSqlQuery& query_;
};

// A suite whose tests share one dialect-3 database holding the empty table T.
class TableTTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::ScratchFolder>();
    database_ = CreateDatabase(folder_->Path() / "t.fdb", 3, "UTF8");
    SqlTestSession session(database_);
    session.ExecuteImmediate(kTableT);
    session.Commit();
  }
  static void TearDownTestSuite() { folder_.reset(); }
  void SetUp() override { ASSERT_TRUE(testsupport::FirebirdServerAnswers()); }

  static const std::string& Database() { return database_; }

 private:
  static inline std::unique_ptr<testsupport::ScratchFolder> folder_;
  static inline std::string database_;
};

}  // namespace sqltest

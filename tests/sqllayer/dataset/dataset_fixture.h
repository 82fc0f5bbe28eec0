#pragma once
// Datasets over the table T of the statement tests, widened by a UTF8 text
// blob BU and a NUMERIC(18,4) NB, in a dialect-3 UTF8 database made once per
// test suite. Each test starts on the empty table, whatever rows the tests
// before it committed.
#include <gtest/gtest.h>

#include <string>

#include "runtime/component.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "tests/sqllayer/statement/query_fixture.h"

namespace sqltest {

// The dataset "DataModule1.DataSet1" reading `sql` through a session's
// database and transaction, which is also its update transaction unless told
// otherwise. It is freed before the session detaches.
class BoundDataSet {
 public:
  BoundDataSet(SqlTestSession& session, const std::string& sql, bool with_update_transaction = true)
      : data_set_(runtime::MakeOwned<sqllayer::TVdSqlDataSet>(module_)) {
    module_.SetName("DataModule1");
    data_set_.SetName("DataSet1");
    data_set_.SetDatabase(&session.Database());
    data_set_.SetTransaction(&session.Transaction());
    if (with_update_transaction) data_set_.SetUpdateTransaction(&session.Transaction());
    data_set_.SelectQuery().SQL().Add(sql);
  }
  sqllayer::TVdSqlDataSet& operator*() { return data_set_; }
  sqllayer::TVdSqlDataSet* operator->() { return &data_set_; }
  runtime::TComponent& Module() { return module_; }

  // The field named `name`, which must be there.
  runtime::TField& Field(const std::string& name) {
    runtime::TField* field = data_set_.FindField(name);
    if (field == nullptr) throw std::runtime_error("no field " + name);
    return *field;
  }

 private:
  runtime::TComponent module_;
  sqllayer::TVdSqlDataSet& data_set_;
};

class DataSetTableTest : public TableTTest {
 protected:
  static void SetUpTestSuite() {
    TableTTest::SetUpTestSuite();
    SqlTestSession session(Database());
    session.ExecuteImmediate("ALTER TABLE T ADD BU BLOB SUB_TYPE TEXT CHARACTER SET UTF8, ADD NB NUMERIC(18,4)");
    session.Commit();
  }
  void SetUp() override {
    TableTTest::SetUp();
    if (HasFatalFailure()) return;
    SqlTestSession session(Database());
    session.ExecuteImmediate("DELETE FROM T");
    session.Commit();
  }
};

}  // namespace sqltest

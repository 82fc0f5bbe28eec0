// Preparing statements on the server: statement types, descriptions, the
// client calls made, failures and what the logger and statistics are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbclient/vd_errors.h"
#include "tests/sqllayer/statement/prepare_fixture.h"
#include "tests/support/sql/recording_client.h"

namespace sqltest {
namespace {

using sqllayer::TVdSqlQuery;

// Every client entry that a preparation may call. Comparing their total before and after a second
// Prepare shows whether that Prepare reached the client.
const std::vector<std::string> kPrepareCalls = {"isc_dsql_alloc_statement2", "isc_dsql_prepare",
                                                "isc_dsql_sql_info",         "isc_dsql_set_cursor_name",
                                                "isc_dsql_describe_bind",    "isc_dsql_describe",
                                                "isc_dsql_free_statement"};

long PrepareCallCount(const RecordingClient& recording) {
  long total = 0;
  for (const std::string& entry : kPrepareCalls) total += recording.CallCount(entry);
  return total;
}

// Also true for an empty string, which the size check next to its use rules out.
bool IsDigits(const std::string& text) {
  return text.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(PrepareTest, EveryKindOfStatementGetsItsTypeAndDescriptionInBothDialectsAndCharacterSets) {
  struct Case {
    const char* sql;
    uint8_t type;
    int32_t columns;
    int32_t params;
  };
  // Each case gives the expected type, output column count and server parameter count. RETURNING
  // and an EXECUTE BLOCK without SUSPEND count as procedure execution, while one with SUSPEND
  // counts as a select. CREATE TABLE is only prepared, so NEVER_MADE is never created.
  const Case cases[] = {
      {"SELECT ID, NAME, NOTE FROM P WHERE ID = :ID", sqllayer::kStatementSelect, 3, 1},
      {"INSERT INTO P (ID, NAME) VALUES (:ID, :NAME)", sqllayer::kStatementInsert, 0, 2},
      {"UPDATE P SET NAME = :NAME WHERE ID = :ID", sqllayer::kStatementUpdate, 0, 2},
      {"DELETE FROM P WHERE ID = :ID", sqllayer::kStatementDelete, 0, 1},
      {"CREATE TABLE NEVER_MADE (A INTEGER)", sqllayer::kStatementDDL, 0, 0},
      {"EXECUTE BLOCK (X INTEGER = :X) AS DECLARE V INTEGER; BEGIN V = :X; END", sqllayer::kStatementExecProcedure,
       0, 1},
      {"EXECUTE BLOCK RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END", sqllayer::kStatementSelect, 1, 0},
      {"INSERT INTO P (ID) VALUES (:ID) RETURNING ID", sqllayer::kStatementExecProcedure, 1, 1},
      {"SELECT ID FROM P FOR UPDATE", sqllayer::kStatementSelectForUpdate, 1, 0},
      {"COMMIT", sqllayer::kStatementCommit, 0, 0},
      {"ROLLBACK", sqllayer::kStatementRollback, 0, 0},
      {"SET GENERATOR G TO 5", sqllayer::kStatementSetGenerator, 0, 0},
      {"SAVEPOINT S1", sqllayer::kStatementSavepoint, 0, 0},
  };
  // All four pairs of dialect and connection character set.
  for (const Connection& connection : kConnections) {
    SqlTestSession session(Database(connection.dialect), connection.char_set);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.sql) + " dialect " + std::to_string(connection.dialect) + " " +
                   connection.char_set);
      BoundQuery query(session);
      SetSql(*query, c.sql);
      query->Prepare();
      EXPECT_TRUE(query->Prepared());
      EXPECT_NE(query->StatementHandle(), 0u);
      EXPECT_EQ(query->StatementType(), c.type);
      EXPECT_EQ(query->GetColumns().Count(), c.columns);
      EXPECT_EQ(query->ServerParams().Count(), c.params);
      // Expected true for every connection, the WIN1251 ones included.
      EXPECT_TRUE(query->SQLIsUtf8());
      // The Preparing bit of the query state must be cleared once Prepare returns.
      EXPECT_EQ(query->QueryState() & sqllayer::Preparing, 0);
    }
    // Positional markers, with the parameter check off.
    BoundQuery positional(session);
    // Positional ? markers have no names. With the check off, the statement still prepares and
    // reports one column.
    positional->SetParamCheck(false);
    SetSql(*positional, "SELECT ID FROM P WHERE ? IS NULL");
    positional->Prepare();
    EXPECT_EQ(positional->StatementType(), sqllayer::kStatementSelect);
    EXPECT_EQ(positional->GetColumns().Count(), 1);
  }
}

TEST_F(PrepareTest, AParameterOfAPreparedStatementIsDescribedByTheServer) {
  SqlTestSession session(Database(3), "UTF8");
  BoundQuery query(session);
  SetSql(*query, "SELECT NAME FROM P WHERE ID = :ID AND N = :N AND NAME = :NAME");
  query->Prepare();
  sqllayer::TVdXSQLDA& server = query->ServerParams();
  ASSERT_EQ(server.Count(), 3);
  EXPECT_EQ(server.ByName("ID")->SQLType(), SQL_LONG);
  // N is NUMERIC(9,2), described as a 32-bit integer with scale -2.
  EXPECT_EQ(server.ByName("N")->SQLType(), SQL_LONG);
  EXPECT_EQ(server.ByName("N")->SQLScale(), -2);
  EXPECT_EQ(server.ByName("NAME")->SQLType(), SQL_VARYING);
  EXPECT_EQ(server.ByName("NAME")->SqlVar()->sqllen, 80) << "20 characters of UTF8";
}

TEST_F(PrepareTest, ASelectForUpdateKeepsItsTenDigitCursorNameWhichPositionedUpdatesReach) {
  SqlTestSession session(Database(3), "UTF8");
  session.ExecuteImmediate("INSERT INTO P (ID, NAME) VALUES (1, 'before')");
  BoundQuery query(session);
  SetSql(*query, "SELECT ID FROM P WHERE ID = 1 FOR UPDATE");
  query->Prepare();
  // No name was set, so preparing a FOR UPDATE select produces a name of ten digits.
  const std::string name = query->CursorName();
  EXPECT_EQ(name.size(), 10u);
  EXPECT_TRUE(IsDigits(name)) << name;
  // After the handle is freed, the next Prepare must keep the same name rather than make another.
  query->FreeHandle();
  query->Prepare();
  EXPECT_EQ(query->CursorName(), name);

  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  // The name is quoted because an unquoted SQL identifier cannot be all digits. The update reaches
  // the fetched row through this cursor.
  session.ExecuteImmediate("UPDATE P SET NAME = 'after' WHERE CURRENT OF \"" + name + "\"");
  query->Close();
  EXPECT_EQ(session.QueryText("SELECT NAME FROM P WHERE ID = 1"), (std::vector<SqlRow>{{"after"}}));

  BoundQuery named(session);
  // A name set before preparation is kept as given.
  named->SetCursorName("MINE");
  SetSql(*named, "SELECT ID FROM P FOR UPDATE");
  named->Prepare();
  EXPECT_EQ(named->CursorName(), "MINE");
  session.Rollback();
}

TEST_F(PrepareTest, ClientCallsFollowTheColumnCountAndACurrentQueryMakesNone) {
  RecordingClient recording;
  // The session goes through the recording client library, so every client call is counted.
  SqlTestSession session(Database(3), "UTF8", RecordingClient::Path());
  struct Case {
    const char* sql;
    long describes;
    bool assign;  // the first parameter gets a value, else it stays null
  };
  // describes is 1 only for the select with more than one column. describe_bind is expected only
  // when the server reports parameters.
  for (const Case& c : {Case{"SELECT ID FROM P", 0, false}, Case{"SELECT ID, NAME, TS FROM P", 1, false},
                        Case{"SELECT ID FROM P WHERE ID = :ID", 0, true},
                        Case{"SELECT ID FROM P WHERE NAME = :NAME", 0, false},
                        Case{"UPDATE P SET ID = ID", 0, false}, Case{"COMMIT", 0, false}}) {
    SCOPED_TRACE(c.sql);
    BoundQuery query(session);
    SetSql(*query, c.sql);
    // Only the :ID case assigns its parameter before Prepare; :NAME stays null. The expected calls
    // are the same either way.
    if (c.assign) query->GetUserParams().Var(0).SetAsInteger(1);
    // Reset just before Prepare so that only its own calls are counted.
    recording.Reset();
    query->Prepare();
    EXPECT_EQ(recording.CallCount("isc_dsql_alloc_statement2"), 1);
    EXPECT_EQ(recording.CallCount("isc_dsql_prepare"), 1);
    EXPECT_EQ(recording.CallCount("isc_dsql_sql_info"), 1);
    EXPECT_EQ(recording.CallCount("isc_dsql_describe"), c.describes);
    EXPECT_EQ(recording.CallCount("isc_dsql_describe_bind"), query->ServerParams().Count() > 0 ? 1 : 0);

    const long calls = PrepareCallCount(recording);
    // A second Prepare on unchanged text must make none of the listed calls.
    query->Prepare();
    EXPECT_EQ(PrepareCallCount(recording), calls) << "a prepared, current query";
    EXPECT_TRUE(query->Prepared());
  }
}

TEST_F(PrepareTest, ATransactionNotStartedIsStartedOnlyWhenTheQueryAsksForIt) {
  SqlTestSession session(Database(3), "UTF8");
  for (const bool start : {false, true}) {
    SCOPED_TRACE(start);
    // A module owning a transaction that is never started. The query's options decide whether
    // Prepare starts it.
    runtime::TComponent module;
    module.SetName("DataModule2");
    auto& transaction = runtime::MakeOwned<sqllayer::TVdSqlTransaction>(module);
    transaction.SetName("Transaction2");
    transaction.AddDatabase(session.Database());
    auto& query = runtime::MakeOwned<TVdSqlQuery>(module);
    query.SetDatabase(&session.Database());
    query.SetTransaction(&transaction);
    // With 0 no option is set, so Prepare must fail instead of starting the transaction.
    query.SetQueryOptions(start ? sqllayer::StartTransactionOnPrepare : 0);
    SetSql(query, "SELECT ID FROM P");
    if (start) {
      query.Prepare();
      EXPECT_TRUE(transaction.IsStarted());
      EXPECT_TRUE(query.Prepared());
      query.FreeHandle();
      transaction.Rollback();
    } else {
      try {
        query.Prepare();
        ADD_FAILURE() << "prepared";
      } catch (const dbclient::EVdClientError& error) {
        // The message names the owner and the transaction, joined by a dot.
        EXPECT_EQ(std::string(error.what()), "DataModule2.Transaction2 :Transaction is not active.");
      }
      EXPECT_FALSE(transaction.IsStarted());
      // Even on failure the Preparing bit is cleared.
      EXPECT_EQ(query.QueryState() & sqllayer::Preparing, 0);
    }
  }
}

TEST_F(PrepareTest, StatementsThatCannotBePreparedReportExactlyAndLeaveNoHandle) {
  SqlTestSession session(Database(3), "WIN1251");
  EventLog log;
  session.Database().SetSQLLogger(&log);
  struct Case {
    const char* sql;
    const char* message;  // null: the server's error
    std::size_t logged;
  };
  // SET TRANSACTION is refused by the client but logged. Empty and blank text are refused with
  // nothing logged. An unknown table fails at the server with isc_dsql_error and is logged.
  for (const Case& c : {Case{"SET TRANSACTION", "Not permitted.", 1},
                        Case{"", "Can't Prepare , because  query is empty", 0},
                        Case{" \t ", "Can't Prepare , because  query is empty", 0},
                        Case{"SELECT * FROM NO_SUCH", nullptr, 1}}) {
    SCOPED_TRACE(c.sql);
    log.events.clear();
    BoundQuery query(session);
    SetSql(*query, c.sql);
    try {
      query->Prepare();
      ADD_FAILURE() << "prepared";
    } catch (const dbclient::EVdClientError& error) {
      ASSERT_NE(c.message, nullptr) << error.what();
      EXPECT_EQ(std::string(error.what()), c.message);
    } catch (const dbclient::EVdServerError& error) {
      EXPECT_EQ(c.message, nullptr) << error.what();
      EXPECT_EQ(error.ServerErrorCode(), isc_dsql_error);
    }
    // Whatever the failure, no statement handle is left and the query is not prepared.
    EXPECT_EQ(query->StatementHandle(), 0u);
    EXPECT_FALSE(query->Prepared());
    EXPECT_EQ(query->QueryState() & sqllayer::Preparing, 0);
    ASSERT_EQ(log.events.size(), c.logged);
    if (c.logged == 1) {
      EXPECT_EQ(log.events[0].stage, "Error on Prepare:");
      EXPECT_EQ(log.events[0].component, "DataModule1.Query1");
      // The logged text is the statement followed by CR LF.
      EXPECT_EQ(log.events[0].sql, std::string(c.sql) + "\r\n");
      EXPECT_EQ(log.events[0].reserved, 0);
    }
  }
  session.Database().SetSQLLogger(nullptr);
}

TEST_F(PrepareTest, EachPreparationIsLoggedAndCountedOnce) {
  SqlTestSession session(Database(1), "UTF8");
  EventLog log;
  StatisticsSink statistics;
  session.Database().SetSQLLogger(&log);
  session.Database().SetStatistics(&statistics);
  BoundQuery query(session);
  SetSql(*query, "SELECT ID FROM P");
  const std::string text = "SELECT ID FROM P\r\n";
  query->Prepare();
  query->Prepare();  // current: nothing to report
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].stage, "Prepare:");
  EXPECT_EQ(log.events[0].component, "DataModule1.Query1");
  EXPECT_EQ(log.events[0].sql, text);
  // Statistics keys are the logged text with CR LF, then a bar, then the key name.
  EXPECT_EQ(statistics.counts[text + "|PrepareCount"], 1);
  EXPECT_EQ(statistics.texts[text + "|LastQueryName"], "DataModule1.Query1");

  // Freeing the handle makes the next Prepare real again, giving a second log entry and a count of
  // 2.
  query->FreeHandle();
  query->Prepare();
  EXPECT_EQ(log.events.size(), 2u);
  EXPECT_EQ(statistics.counts[text + "|PrepareCount"], 2);

  // With gathering off the count stays at 2, even though a real preparation happens.
  statistics.gathering = false;
  query->FreeHandle();
  query->Prepare();
  EXPECT_EQ(statistics.counts[text + "|PrepareCount"], 2) << "not gathering";
  session.Database().SetSQLLogger(nullptr);
  session.Database().SetStatistics(nullptr);
}

TEST_F(PrepareTest, AFailedCallDropsTheStatementAndItsErrorReachesTheCaller) {
  RecordingClient recording;
  SqlTestSession session(Database(3), "UTF8", RecordingClient::Path());
  EventLog log;
  session.Database().SetSQLLogger(&log);
  // Each client entry in turn is made to fail with a lock conflict, once alone and once with the
  // drop of the statement also failing with a network error.
  for (const char* entry : {"isc_dsql_prepare", "isc_dsql_sql_info", "isc_dsql_describe_bind",
                            "isc_dsql_describe", "isc_array_lookup_bounds"}) {
    for (const bool drop_fails : {false, true}) {
      SCOPED_TRACE(std::string(entry) + (drop_fails ? ", the drop failing too" : ""));
      log.events.clear();
      BoundQuery query(session);
      // The select includes the array AI, so preparation reaches isc_array_lookup_bounds. The :ID
      // parameter brings in describe_bind.
      SetSql(*query, "SELECT ID, NAME, AI FROM P WHERE ID = :ID");
      recording.Reset();
      recording.FailCall(entry, {isc_arg_gds, isc_lock_conflict, isc_arg_end});
      if (drop_fails) recording.FailCall("isc_dsql_free_statement", {isc_arg_gds, isc_network_error, isc_arg_end});
      try {
        query->Prepare();
        ADD_FAILURE() << "prepared";
      } catch (const dbclient::EVdServerError& error) {
        // The caller sees the first failure's code, not the network error from the failed drop.
        EXPECT_EQ(error.ServerErrorCode(), isc_lock_conflict) << error.what();
      }
      // The statement is dropped exactly once, whether or not the drop itself fails.
      EXPECT_EQ(recording.CallCount("isc_dsql_free_statement"), 1);
      EXPECT_EQ(query->StatementHandle(), 0u);
      EXPECT_FALSE(query->Prepared());
      ASSERT_EQ(log.events.size(), 1u);
      EXPECT_EQ(log.events[0].stage, "Error on Prepare:");
    }
  }
  session.Database().SetSQLLogger(nullptr);
}

TEST_F(PrepareTest, AStatementTypeAnswerWithoutItsItemIsAnUnknownError) {
  // The recording library answers the request with success and leaves the
  // answer empty, which no server does.
  RecordingClient recording;
  SqlTestSession session(Database(3), "UTF8", RecordingClient::Path());
  BoundQuery query(session);
  SetSql(*query, "SELECT ID FROM P");
  recording.Reset();
  // Code 0 in the status vector means no error, so only the missing statement-type item can make
  // Prepare fail.
  recording.FailCall("isc_dsql_sql_info", {isc_arg_gds, 0, isc_arg_end});
  try {
    query->Prepare();
    ADD_FAILURE() << "prepared";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(std::string(error.what()), "Unknown error.");
  }
  // No handle is left after this failure either.
  EXPECT_EQ(query->StatementHandle(), 0u);
}

}  // namespace
}  // namespace sqltest

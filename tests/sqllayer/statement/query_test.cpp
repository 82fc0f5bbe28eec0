// The query's state: closing, dropping, call checks and column lookup.
#include <gtest/gtest.h>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "tests/sqllayer/statement/query_fixture.h"
#include "tests/support/sql/recording_client.h"

namespace sqltest {
namespace {

// The statement's failure code scripted below; unlike the lock conflict, Close and FreeHandle are
// expected not to raise it.
constexpr ISC_STATUS kBadStatementHandle = 335544485;

class QueryTest : public TableTTest {};

// Every path through Close, including a failed one, is expected to leave all four cursor flags
// cleared.
void ExpectNoCursorFlags(sqllayer::TVdSqlQuery& query) {
  EXPECT_FALSE(query.Eof());
  EXPECT_FALSE(query.Bof());
  EXPECT_FALSE(query.CursorOpen());
  EXPECT_FALSE(query.CursorMark());
}

TEST_F(QueryTest, CloseWithoutACursorMakesNoCallAndClearsTheFlags) {
  RecordingClient recording;
  SqlTestSession session(Database(), "UTF8", RecordingClient::Path());
  BoundQuery query(session);
  Describe(*query, "UPDATE T SET ID = ID");
  // The cursor-open flag is tried both ways. On an UPDATE, Close must still make no free call and
  // must leave the statement prepared.
  for (bool cursor_open : {false, true}) {
    query->SetCursorOpen(cursor_open);
    query->SetBof(true);
    query->SetEof(true);
    query->SetCursorMark(true);
    // Reading the count just before Close leaves out the calls that Describe and earlier passes
    // made.
    const long frees = recording.CallCount("isc_dsql_free_statement");
    query->Close();
    // Close resets the flags while the free count stays unchanged.
    EXPECT_EQ(recording.CallCount("isc_dsql_free_statement"), frees) << "an update has no cursor";
    ExpectNoCursorFlags(*query);
    EXPECT_TRUE(query->Prepared());
  }
}

TEST_F(QueryTest, CloseEndsAnOpenCursorAndMayFreeTheHandle) {
  RecordingClient recording;
  SqlTestSession session(Database(), "UTF8", RecordingClient::Path());
  BoundQuery query(session);
  Describe(*query, "SELECT ID FROM T");
  Execute(*query);
  // The mark is set by hand, so the flag check below shows that Close clears it too.
  query->SetCursorMark(true);
  query->Close();
  // Close on a select makes one free call, and the handle stays valid afterwards, as the next
  // check shows.
  EXPECT_EQ(recording.CallCount("isc_dsql_free_statement"), 1);
  ExpectNoCursorFlags(*query);
  EXPECT_NE(query->StatementHandle(), 0u);
  // Executing again works because the statement is still prepared.
  Execute(*query);  // the closed cursor opens again
  // With FreeHandleOnClose, Close drops the statement instead. The handle goes to 0, the query is
  // unprepared and its column area is emptied.
  query->SetQueryOptions(sqllayer::FreeHandleOnClose);
  query->Close();
  EXPECT_EQ(query->StatementHandle(), 0u);
  EXPECT_FALSE(query->Prepared());
  EXPECT_EQ(query->GetColumns().Count(), 0);
}

TEST_F(QueryTest, FailuresOfCloseAndDropClearTheStateFirst) {
  RecordingClient recording;
  SqlTestSession session(Database(), "UTF8", RecordingClient::Path());
  BoundQuery query(session);
  struct Case {
    ISC_STATUS code;
    bool raised;
  };
  // Each case describes and executes afresh. The state checks that follow must hold whether or not
  // the scripted failure is raised.
  for (const Case& c : {Case{kBadStatementHandle, false}, Case{isc_lock_conflict, true}}) {
    Describe(*query, "SELECT ID FROM T");
    Execute(*query);
    // The next free call reports this status vector: a gds argument, the code, then the end
    // marker.
    recording.FailCall("isc_dsql_free_statement", {isc_arg_gds, c.code, isc_arg_end});
    bool raised = false;
    try {
      query->Close();
    } catch (const dbclient::EVdServerError& error) {
      raised = true;
      EXPECT_EQ(error.ServerErrorCode(), c.code);
      // The raised message starts with the owner's name and the query's name joined by a dot.
      EXPECT_EQ(std::string(error.what()).rfind("DataModule1.Query1:", 0), 0u) << error.what();
    }
    EXPECT_EQ(raised, c.raised) << c.code;
    ExpectNoCursorFlags(*query);

    recording.FailCall("isc_dsql_free_statement", {isc_arg_gds, c.code, isc_arg_end});
    // The handle is saved before FreeHandle zeroes it, so the statement can be dropped through the
    // client library at the end of the case.
    const isc_stmt_handle handle = query->StatementHandle();
    raised = false;
    try {
      query->FreeHandle();
    } catch (const dbclient::EVdServerError& error) {
      raised = true;
      EXPECT_EQ(error.ServerErrorCode(), c.code);
    }
    EXPECT_EQ(raised, c.raised) << c.code;
    EXPECT_EQ(query->StatementHandle(), 0u);
    EXPECT_FALSE(query->Prepared());
    // After the statement is dropped, the query reports end of data.
    EXPECT_TRUE(query->Eof());
    // The statement the scripted failure kept alive is dropped for real.
    isc_stmt_handle kept = handle;
    session.Database().GetClientLibrary().isc_dsql_free_statement(dbclient::CurrentStatusVector(), &kept, DSQL_drop);
  }
}

TEST_F(QueryTest, CheckStatementCallRaisesOnlyWhenAsked) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  // A zero status returns 0 even when raising is asked for.
  EXPECT_EQ(query->CheckStatementCall(0, true), 0);
  // With raising off, a failing status is returned instead of thrown.
  EXPECT_EQ(query->CheckStatementCall(isc_lock_conflict, false), isc_lock_conflict);
  // The transaction's check clears this flag. Its being cleared shows that CheckStatementCall
  // passes through that check even for a zero status.
  session.Transaction().SetActivityFlag(true);
  query->CheckStatementCall(0, false);
  EXPECT_FALSE(session.Transaction().ActivityFlag()) << "the transaction's check ran";
}

TEST_F(QueryTest, ColumnsHandlesAndTheirErrors) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "SELECT ID FROM T");
  try {
    query->ColumnByName("X");
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_STREQ(error.what(), "Field \"X\" not found.");
  }
  // A bound query's handle addresses come straight from its database and its transaction.
  EXPECT_EQ(query->DatabaseHandleAddress(), session.Database().DBHandleAddress());
  EXPECT_EQ(query->TransactionHandleAddress(), session.Transaction().TRHandleAddress());
  EXPECT_EQ(query->GetStatementKind(), sqllayer::TStatementKind::Other);

  runtime::TComponent module;
  module.SetName("DataModule1");
  // This query has no database or transaction, so both address lookups must raise messages that
  // carry its full name.
  auto& loose = runtime::MakeOwned<sqllayer::TVdSqlQuery>(module);
  loose.SetName("Query2");
  struct Case {
    std::function<void()> call;
    std::string text;
  };
  for (const Case& c : {Case{[&] { loose.DatabaseHandleAddress(); }, "Database not assigned for DataModule1.Query2."},
                        Case{[&] { loose.TransactionHandleAddress(); },
                             "Transaction not assigned for DataModule1.Query2."}}) {
    try {
      c.call();
      ADD_FAILURE() << c.text;
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(error.what(), c.text);
    }
  }
}

}  // namespace
}  // namespace sqltest

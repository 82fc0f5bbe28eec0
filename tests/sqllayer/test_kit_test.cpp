// The test kit itself: databases of either dialect and character set, blobs,
// array slices, and the recording client library.
#include <gtest/gtest.h>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/recording_client.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqltest {
namespace {

class TestKitTest : public ::testing::Test {
 protected:
  // A failing ASSERT in SetUp stops the test before its body; each test gets its own
  // ScratchFolder.
  void SetUp() override { ASSERT_TRUE(testsupport::FirebirdServerAnswers()); }
  testsupport::ScratchFolder folder_;
};

TEST_F(TestKitTest, DatabasesOfEitherDialectAndCharacterSet) {
  struct Case {
    uint16_t dialect;
    std::string char_set;
    std::string expected_char_set;
  };
  // A database created with an empty character set reports NONE.
  for (const Case& c : {Case{1, "WIN1251", "WIN1251"}, Case{3, "UTF8", "UTF8"}, Case{3, "", "NONE"}}) {
    const std::string name =
        CreateDatabase(folder_.Path() / ("d" + std::to_string(c.dialect) + c.char_set + ".fdb"), c.dialect, c.char_set);
    SqlTestSession session(name, "UTF8");
    EXPECT_EQ(session.Database().SQLDialect(), c.dialect);
    // TRIM removes the padding of the name column, and COALESCE turns a missing name into NONE.
    const auto rows = session.QueryText(
        "SELECT TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')), MON$SQL_DIALECT FROM RDB$DATABASE, MON$DATABASE");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], c.expected_char_set);
    EXPECT_EQ(rows[0][1], std::to_string(c.dialect));
  }
}

TEST_F(TestKitTest, StatementsTransactionsAndText) {
  SqlTestSession session(CreateDatabase(folder_.Path() / "t.fdb"), "UTF8");
  session.ExecuteImmediate("CREATE TABLE T (A INTEGER, B VARCHAR(10), C DATE)");
  session.Commit();
  session.ExecuteImmediate("INSERT INTO T VALUES (1, 'x', DATE '2024-02-29')");
  session.ExecuteImmediate("INSERT INTO T VALUES (2, NULL, NULL)");
  // The rollback discards both inserts, while the table committed before it remains.
  session.Rollback();
  EXPECT_TRUE(session.QueryText("SELECT * FROM T").empty());
  session.ExecuteImmediate("INSERT INTO T VALUES (1, '\xC3\xA9', DATE '2024-02-29')");
  session.ExecuteImmediate("INSERT INTO T VALUES (2, NULL, NULL)");
  session.Commit();
  const auto rows = session.QueryText("SELECT A, B, C FROM T ORDER BY A");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (SqlRow{"1", "\xC3\xA9", "2024-02-29"}));
  // SQL NULL comes back as std::nullopt.
  EXPECT_EQ(rows[1], (SqlRow{"2", std::nullopt, std::nullopt}));
}

TEST_F(TestKitTest, BlobsAndArraySlicesRoundTrip) {
  RecordingClient recording;
  // The session loads the recording library's path, so the recorder sees its client calls.
  SqlTestSession session(CreateDatabase(folder_.Path() / "b.fdb"), "", RecordingClient::Path());
  session.ExecuteImmediate("CREATE TABLE T (ID INTEGER, B BLOB SUB_TYPE 0, A INTEGER [1:4])");
  session.Commit();
  const std::string body(70000, 'q');
  session.ExecuteImmediate("INSERT INTO T (ID, B) VALUES (1, ?)", {session.CreateBlob(body, 1000)});
  // 70000 bytes in 1000-byte segments take 70 isc_put_segment calls.
  EXPECT_EQ(recording.CallCount("isc_put_segment"), 70);
  const std::string ints("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00", 16);
  session.ExecuteImmediate("UPDATE T SET A = ? WHERE ID = 1", {session.PutArraySlice("T", "A", ints)});
  session.Commit();

  // The 16 bytes written into the array come back unchanged.
  EXPECT_EQ(session.GetArraySlice("T", "A", session.QueryId("SELECT A FROM T"), 16), ints);
  ISC_QUAD id = session.QueryId("SELECT B FROM T");
  dbclient::IClientLibrary& library = session.Database().GetClientLibrary();
  isc_blob_handle blob = 0;
  ASSERT_EQ(library.isc_open_blob2(dbclient::CurrentStatusVector(), session.Database().DBHandleAddress(),
                                   session.Transaction().TRHandleAddress(), &blob, &id, 0, nullptr),
            0);
  std::string read;
  char buffer[1500];
  unsigned short length = 0;
  // Against 1000-byte segments, the three requests return 1000 (the whole first segment), then 10,
  // then the 990 left of the second segment, 2000 in all.
  for (unsigned short ask : {1500, 10, 1500}) {
    library.isc_get_segment(dbclient::CurrentStatusVector(), &blob, &length, ask, buffer);
    read.append(buffer, length);
  }
  library.isc_close_blob(dbclient::CurrentStatusVector(), &blob);
  EXPECT_EQ(recording.SegmentLengths(), (std::vector<unsigned short>{1500, 10, 1500}));
  EXPECT_EQ(read, body.substr(0, read.size()));
  EXPECT_EQ(read.size(), 2000u);  // a call returns at most the rest of one segment
}

TEST_F(TestKitTest, AScriptedFailureReachesTheLayerAsTheServersError) {
  RecordingClient recording;
  SqlTestSession session(CreateDatabase(folder_.Path() / "f.fdb"), "", RecordingClient::Path());
  const long prepares = recording.CallCount("isc_dsql_prepare");
  // As the checks below show, the first query after arming still succeeds, the next one fails with
  // the scripted lock conflict, and the one after that succeeds again.
  recording.FailCall("isc_dsql_prepare", {isc_arg_gds, isc_lock_conflict, isc_arg_end}, 1);
  EXPECT_EQ(session.QueryText("SELECT 1 FROM RDB$DATABASE").size(), 1u);
  try {
    session.QueryText("SELECT 1 FROM RDB$DATABASE");
    ADD_FAILURE() << "no error";
  } catch (const dbclient::EVdServerError& error) {
    EXPECT_EQ(error.ServerErrorCode(), isc_lock_conflict);
    EXPECT_EQ(error.ErrorCode(), -901);
    EXPECT_NE(std::string(error.what()).find("Lock conflict"), std::string::npos) << error.what();
  }
  EXPECT_EQ(session.QueryText("SELECT 1 FROM RDB$DATABASE").size(), 1u);
  // The failed attempt counts among the three prepare calls.
  EXPECT_EQ(recording.CallCount("isc_dsql_prepare") - prepares, 3);
  // Asking for the count of an unknown entry point throws std::invalid_argument.
  EXPECT_THROW(recording.CallCount("no_such_entry"), std::invalid_argument);
}

}  // namespace
}  // namespace sqltest

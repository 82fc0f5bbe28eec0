// The database and transaction components on the local server.
#include <gtest/gtest.h>

#include <chrono>

#include "dbclient/vd_errors.h"
#include "runtime/worker_holder.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/recording_client.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqllayer {
namespace {

using namespace std::chrono_literals;

// All tests in the suite share one database, created in a scratch folder before the first test;
// the folder is deleted after the last test.
class DatabaseServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Stops the suite when no Firebird server answers, since every test here attaches to it.
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    folder_ = new testsupport::ScratchFolder;
    name_ = sqltest::CreateDatabase(folder_->Path() / "db.fdb");
  }
  static void TearDownTestSuite() { delete folder_; }

  // Deleted in TearDownTestSuite, so the folder and its database last for the whole suite.
  static testsupport::ScratchFolder* folder_;
  static std::string name_;
};

testsupport::ScratchFolder* DatabaseServerTest::folder_ = nullptr;
std::string DatabaseServerTest::name_;

struct AttachCase {
  std::string lc_ctype;
  bool pass_through;
  bool utf8;
};

// The same character-set checks as the unattached ones, but over a live connection opened with the
// given lc_ctype.
class AttachedCharSetTest : public DatabaseServerTest, public ::testing::WithParamInterface<AttachCase> {};

// Once attached, the flags follow the connection. With HasCharSet4 true, the id set is {3, 4}
// instead of the {3} reported while unattached.
TEST_P(AttachedCharSetTest, FlagsFollowTheConnectionsCharacterSet) {
  sqltest::SqlTestSession session(name_, GetParam().lc_ctype);
  TVdSqlDatabase& database = session.Database();
  ASSERT_TRUE(database.IsAttached());
  EXPECT_EQ(database.IsPassThroughCharSet(), GetParam().pass_through);
  EXPECT_EQ(database.IsUtf8CharSet(), GetParam().utf8);
  EXPECT_TRUE(database.HasCharSet4());
  EXPECT_EQ(database.GetUtf8CharSetIds(), (std::set<uint8_t>{3, 4}));
}

// An empty lc_ctype behaves like NONE, and names match in any case, as win1252 shows.
INSTANTIATE_TEST_SUITE_P(Names, AttachedCharSetTest,
                         ::testing::Values(AttachCase{"UTF8", true, true}, AttachCase{"utf8", true, true},
                                           AttachCase{"UTF-8", true, true},
                                           AttachCase{"UNICODE_FSS", true, true},
                                           AttachCase{"SQL_TEXT", true, true}, AttachCase{"UTF_FSS", true, true},
                                           AttachCase{"WIN1251", false, false}, AttachCase{"NONE", true, false},
                                           AttachCase{"", true, false}, AttachCase{"win1252", false, false}));

// The session names its components DataModule1.Database1 and DataModule1.Transaction1, so the
// raiser name and message prefix come from there. The server's error code is carried through
// unchanged.
TEST_F(DatabaseServerTest, AFailedStatementRaisesWithTheDatabaseAsRaiser) {
  sqltest::SqlTestSession session(name_);
  try {
    session.QueryText("SELECT * FROM NO_SUCH_TABLE");
    ADD_FAILURE() << "no error";
  } catch (const dbclient::EVdServerError& error) {
    EXPECT_EQ(error.ErrorCode(), -204);
    EXPECT_EQ(error.RaiserName(), "DataModule1.Database1");
    EXPECT_EQ(error.Raiser(), &session.Database());
    const std::string message = error.what();
    // rfind at position 0 checks that the message starts with the raiser name and CR LF, ahead of
    // the server's own text.
    EXPECT_EQ(message.rfind("DataModule1.Database1:\r\n", 0), 0u) << message;
    EXPECT_NE(message.find("NO_SUCH_TABLE"), std::string::npos) << message;
  }
}

// A second Open on an attached database is refused, and so is Close while the session's
// transaction runs. CloseDatabase(true, false) ends the transaction and detaches anyway.
TEST_F(DatabaseServerTest, OpenAndCloseRulesAndTheServersRefusal) {
  sqltest::SqlTestSession session(name_);
  TVdSqlDatabase& database = session.Database();
  try {
    database.Open();
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot perform operation -- DB is currently open.");
  }
  try {
    database.Close();
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(std::string(error.what()), "DataModule1.Transaction1 :Transaction is active.");
  }
  EXPECT_TRUE(database.IsAttached());
  EXPECT_EQ(session.QueryText("SELECT 1 FROM RDB$DATABASE").size(), 1u);
  database.CloseDatabase(true, false);
  EXPECT_FALSE(database.IsAttached());
  EXPECT_FALSE(session.Transaction().IsStarted());

  // A wrong password is a server refusal rather than a client error, and it leaves the database
  // unattached.
  TVdSqlDatabase wrong;
  wrong.SetLibraryName(sqltest::kClientLibrary);
  wrong.SetDatabaseName(name_);
  wrong.DBParams().Assign(runtime::TStringList{"user_name=SYSDBA", "password=wrong"});
  EXPECT_THROW(wrong.Open(), dbclient::EVdServerError);
  EXPECT_FALSE(wrong.IsAttached());
}

// The second database is never attached, yet CheckTransactionCall still clears its activity flag
// along with the session database's flag and the transaction's own.
TEST_F(DatabaseServerTest, TransactionChecksClearActivityAndWakeTheWorker) {
  sqltest::SqlTestSession session(name_);
  TVdSqlDatabase second;
  second.SetLibraryName(sqltest::kClientLibrary);
  TVdSqlTransaction& transaction = session.Transaction();
  transaction.AddDatabase(second);
  runtime::TWorkerHolder holder;
  transaction.SetWorkerHolder(&holder);
  // WaitForEvent(0ms) only polls. The disabled pass runs first, so no signal from the enabled pass
  // can be pending when it checks.
  for (bool enabled : {false, true}) {
    holder.SetEnabled(enabled);
    session.Database().SetActivityFlag(true);
    second.SetActivityFlag(true);
    transaction.SetActivityFlag(true);
    // The status code passes through unchanged.
    EXPECT_EQ(transaction.CheckTransactionCall(335544321, false), 335544321);
    EXPECT_FALSE(session.Database().ActivityFlag());
    EXPECT_FALSE(second.ActivityFlag());
    EXPECT_FALSE(transaction.ActivityFlag());
    EXPECT_EQ(holder.WaitForEvent(0ms), enabled);
  }
  // Takes the local database out of the session's transaction before it goes out of scope.
  transaction.RemoveDatabase(second);
}

// CheckDatabaseCall with status 0 returns 0 and clears the database's activity flag. It signals
// the holder only when the holder is enabled.
TEST_F(DatabaseServerTest, DatabaseCheckWakesOnlyAnEnabledWorker) {
  sqltest::SqlTestSession session(name_);
  runtime::TWorkerHolder holder;
  session.Database().SetWorkerHolder(&holder);
  for (bool enabled : {false, true}) {
    holder.SetEnabled(enabled);
    session.Database().SetActivityFlag(true);
    EXPECT_EQ(session.Database().CheckDatabaseCall(0, true), 0);
    EXPECT_FALSE(session.Database().ActivityFlag());
    EXPECT_EQ(holder.WaitForEvent(0ms), enabled);
  }
}

// CheckInTransaction passes on a running transaction and raises once Commit has ended it. In
// designing mode, or with StreamedActive set, it starts the transaction instead, and the streamed
// flag is consumed.
TEST_F(DatabaseServerTest, CheckInTransaction) {
  sqltest::SqlTestSession session(name_);
  TVdSqlTransaction& transaction = session.Transaction();
  transaction.CheckInTransaction();
  transaction.Commit();
  try {
    transaction.CheckInTransaction();
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(std::string(error.what()), "DataModule1.Transaction1 :Transaction is not active.");
  }
  transaction.SetDesigning(true);
  transaction.CheckInTransaction();
  EXPECT_TRUE(transaction.IsStarted());
  transaction.Rollback();
  transaction.SetDesigning(false);
  transaction.SetStreamedActive(true);
  transaction.CheckInTransaction();
  EXPECT_TRUE(transaction.IsStarted());
  EXPECT_FALSE(transaction.StreamedActive());
}

// The owner and component names form the message prefixes: "Module.Tr :" for the transaction and
// "Module.Db:" for the database. They are spaced differently and compared exactly.
TEST_F(DatabaseServerTest, TransactionStartRules) {
  runtime::TComponent owner;
  owner.SetName("Module");
  TVdSqlTransaction& transaction = runtime::MakeOwned<TVdSqlTransaction>(owner);
  transaction.SetName("Tr");
  auto expect_client_error = [&](auto action, const std::string& message) {
    try {
      action();
      ADD_FAILURE() << message;
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  };
  expect_client_error([&] { transaction.StartTransaction(); },
                      "Module.Tr :No databases are listed in transaction component.");
  // CheckTransactionCall also refuses a transaction with no databases, even for the status code
  // accepted in the earlier test.
  expect_client_error([&] { transaction.CheckTransactionCall(335544321, true); },
                      "Module.Tr :No databases are listed in transaction component.");
  EXPECT_THROW(transaction.GetDatabaseAt(0), std::out_of_range);
  TVdSqlDatabase& database = runtime::MakeOwned<TVdSqlDatabase>(owner);
  database.SetName("Db");
  transaction.AddDatabase(database);
  // Adding the same database twice keeps one entry.
  transaction.AddDatabase(database);
  EXPECT_EQ(transaction.DatabaseCount(), 1u);
  EXPECT_EQ(&transaction.GetDatabaseAt(0), &database);
  // With a database listed but not attached, the start fails on the database rather than on the
  // transaction.
  expect_client_error([&] { transaction.StartTransaction(); },
                      "Module.Db: Cannot perform operation -- DB is not open.");
  expect_client_error([&] { transaction.Commit(); }, "Module.Tr :Transaction is not active.");
}

// The recording client counts calls into the library. The version query runs once at load, and a
// second GetClientLibrary returns the same object without loading again.
TEST_F(DatabaseServerTest, ASecondGetClientLibraryLoadsNothing) {
  sqltest::RecordingClient recording;
  TVdSqlDatabase database;
  database.SetLibraryName(sqltest::RecordingClient::Path());
  EXPECT_FALSE(database.LibraryLoaded());
  dbclient::IClientLibrary& first = database.GetClientLibrary();
  EXPECT_TRUE(database.LibraryLoaded());
  const long version_calls = recording.CallCount("isc_get_client_major_version");
  EXPECT_EQ(version_calls, 1);
  EXPECT_EQ(&database.GetClientLibrary(), &first);
  EXPECT_EQ(recording.CallCount("isc_get_client_major_version"), version_calls);
}

// A failed load throws std::runtime_error and leaves nothing loaded, so a later call with a valid
// name loads normally.
TEST_F(DatabaseServerTest, AFailedLoadLeavesTheLibraryUnloaded) {
  TVdSqlDatabase database;
  database.SetLibraryName("libno_such_client.so");
  EXPECT_THROW(database.GetClientLibrary(), std::runtime_error);
  EXPECT_FALSE(database.LibraryLoaded());
  database.SetLibraryName(sqltest::kClientLibrary);
  database.GetClientLibrary();
  EXPECT_TRUE(database.LibraryLoaded());
}

TEST_F(DatabaseServerTest, DestroyingADatabaseEndsItsTransactionsAndDetaches) {
  sqltest::SqlTestSession watcher(name_);
  // Counts remote attachments other than the watcher's own connection.
  const auto attachments = [&] {
    // Committing first gives the watcher a fresh snapshot, because the monitoring tables keep
    // their content for the life of a transaction.
    watcher.Commit();
    return watcher.QueryText("SELECT CAST(COUNT(*) AS VARCHAR(10)) FROM MON$ATTACHMENTS "
                             "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$REMOTE_PROTOCOL IS NOT NULL")
        .at(0)
        .at(0)
        .value();
  };
  const std::string before = attachments();
  TVdSqlTransaction transaction;
  {
    sqltest::SqlTestSession session(name_);
    transaction.AddDatabase(session.Database());
    transaction.StartTransaction();
    EXPECT_NE(attachments(), before);
  }
  // The destroyed database detached, ended the transaction and removed itself from the
  // transaction's list.
  EXPECT_EQ(attachments(), before);
  EXPECT_FALSE(transaction.IsStarted());
  EXPECT_EQ(transaction.DatabaseCount(), 0u);
}

}  // namespace
}  // namespace sqllayer

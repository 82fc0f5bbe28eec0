// The process-wide list of databases, and its closing at process exit.
#include "sqllayer/database/database_list.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sqllayer/database/fib_sql_database.h"
#include "tests/support/child_process.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqllayer {
namespace {

TEST(DatabaseListTest, DatabasesEnterWhenMadeAndLeaveWhenDestroyed) {
  ASSERT_NE(DatabaseList, nullptr);
  const std::size_t before = DatabaseList->Count();
  {
    TFIBSqlDatabase database;
    EXPECT_EQ(DatabaseList->Count(), before + 1);
    bool listed = false;
    DatabaseList->ForEach([&](TFIBSqlDatabase& listed_database) { listed |= &listed_database == &database; });
    EXPECT_TRUE(listed);
  }
  EXPECT_EQ(DatabaseList->Count(), before);
}

TEST(DatabaseListTest, AWalkWhileEightThreadsMakeAndFreeDatabases) {
  const std::size_t before = DatabaseList->Count();
  std::atomic<bool> done{false};
  std::atomic<long> walked{0};
  std::atomic<long> walks_with_made{0};
  std::atomic<long> wrong_names{0};
  std::thread walker([&] {
    while (!done) {
      bool saw_made = false;
      DatabaseList->ForEach([&](TFIBSqlDatabase& database) {
        ++walked;
        saw_made |= database.GetDatabaseName().rfind("made:", 0) == 0;
        if (database.GetDatabaseName().rfind("made:", 0) != 0 && !database.GetDatabaseName().empty()) {
          ++wrong_names;
        }
      });
      if (saw_made) ++walks_with_made;
    }
  });
  std::vector<std::thread> makers;
  for (int t = 0; t < 8; ++t) {
    makers.emplace_back([t, &walks_with_made] {
      for (int i = 0; i < 300 || walks_with_made < 50; ++i) {
        std::vector<std::unique_ptr<TFIBSqlDatabase>> databases;
        for (int k = 0; k < 3; ++k) {
          databases.push_back(std::make_unique<TFIBSqlDatabase>());
          databases.back()->SetDatabaseName("made:" + std::to_string(t));
        }
      }
    });
  }
  for (std::thread& maker : makers) maker.join();
  done = true;
  walker.join();
  EXPECT_EQ(DatabaseList->Count(), before);
  EXPECT_GE(walks_with_made.load(), 50);
  EXPECT_GT(walked.load(), 0);
  EXPECT_EQ(wrong_names.load(), 0);
}

TEST(DatabaseListTest, AProcessThatExitsAttachedLeavesNoAttachment) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::ScratchFolder folder;
  const std::string name = sqltest::CreateDatabase(folder.Path() / "exit.fdb");
  testsupport::ChildProcess child({ATTACHED_EXIT_CHILD, name});
  const std::string attachment = child.ReadLine();
  ASSERT_FALSE(attachment.empty());
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  sqltest::SqlTestSession watcher(name);
  EXPECT_TRUE(watcher.QueryText("SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment).empty());
  EXPECT_FALSE(watcher.QueryText("SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                   .empty());
}

}  // namespace
}  // namespace sqllayer

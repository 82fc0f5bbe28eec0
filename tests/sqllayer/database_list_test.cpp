// The process-wide list of databases, and its closing at process exit.
#include "sqllayer/database/database_list.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sqllayer/database/sql_database.h"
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
    TVdSqlDatabase database;
    EXPECT_EQ(DatabaseList->Count(), before + 1);
    bool listed = false;
    DatabaseList->ForEach([&](TVdSqlDatabase& listed_database) { listed |= &listed_database == &database; });
    EXPECT_TRUE(listed);
  }
  EXPECT_EQ(DatabaseList->Count(), before);
}

// The walk reads only what no other thread changes: the list keeps every
// database it visits alive (a use after free fails the address-checked run).
TEST(DatabaseListTest, AWalkWhileEightThreadsMakeAndFreeDatabases) {
  const std::size_t before = DatabaseList->Count();
  std::atomic<bool> done{false};
  std::atomic<long> busy_walks{0};
  std::atomic<long> wrong{0};
  std::thread walker([&] {
    while (!done) {
      std::size_t seen = 0;
      DatabaseList->ForEach([&](TVdSqlDatabase& database) {
        ++seen;
        if (database.ShutdownMark() != 0 || database.IsAttached()) ++wrong;
      });
      if (seen > before) ++busy_walks;
    }
  });
  std::vector<std::thread> makers;
  for (int t = 0; t < 8; ++t) {
    makers.emplace_back([&busy_walks] {
      for (int i = 0; i < 300 || busy_walks < 50; ++i) {
        std::vector<std::unique_ptr<TVdSqlDatabase>> databases;
        for (int k = 0; k < 3; ++k) databases.push_back(std::make_unique<TVdSqlDatabase>());
      }
    });
  }
  for (std::thread& maker : makers) maker.join();
  done = true;
  walker.join();
  EXPECT_EQ(DatabaseList->Count(), before);
  EXPECT_GE(busy_walks.load(), 50);
  EXPECT_EQ(wrong.load(), 0);
}

// The exit close runs while the client library is still usable, also when
// an earlier database's binding was released before the last attach, and
// before objects of static storage end their transactions.
TEST(DatabaseListTest, AProcessThatExitsAttachedLeavesNoAttachment) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::ScratchFolder folder;
  const std::string name = sqltest::CreateDatabase(folder.Path() / "exit.fdb");
  sqltest::SqlTestSession watcher(name);
  for (const char* mode : {"leaked", "reattached", "static-owner"}) {
    SCOPED_TRACE(mode);
    testsupport::ChildProcess child({ATTACHED_EXIT_CHILD, mode, name});
    const std::string attachment = child.ReadLine();
    ASSERT_FALSE(attachment.empty());
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : std::to_string(status));
    watcher.Commit();
    EXPECT_TRUE(watcher.QueryText("SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment).empty());
  }
  EXPECT_FALSE(watcher.QueryText("SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                   .empty());
}

}  // namespace
}  // namespace sqllayer

// The named lock across objects and processes.
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/crontab_user.h"
#include "tests/support/scratch_folder.h"

namespace {

using platform::NamedLock;
using testsupport::ChildProcess;

// A name of this test run, so parallel runs do not meet.
std::string Unique(const std::string& name) { return name + " #" + std::to_string(::getpid()); }

TEST(NamedLock, OneHolderPerNameAndNamesStayApart) {
  // Names that file names could confuse: separators, dots, line breaks,
  // non-ASCII bytes, an escape look-alike and a name far beyond a file name.
  const std::string long_name(700, 'n');
  const std::vector<std::string> names = {
      "",       "backup error Sales", "a/b/../c", ".",          "..",          "Grüße\nzwei Zeilen",
      "%41",    "A",                  "a%2Fb",    "a/b",        long_name,      long_name + "m",
  };
  std::vector<std::unique_ptr<NamedLock>> held;
  for (const std::string& name : names) {
    held.push_back(std::make_unique<NamedLock>(Unique(name)));
    EXPECT_TRUE(held.back()->Owned()) << "'" << name << "' taken by another name";
  }
  for (const std::string& name : names)
    EXPECT_FALSE(NamedLock(Unique(name)).Owned()) << "'" << name << "' taken twice";
  held.clear();
  for (const std::string& name : names)
    EXPECT_TRUE(NamedLock(Unique(name)).Owned()) << "'" << name << "' not given back";
}

TEST(NamedLock, HeldByAnotherProcessUntilItDies) {
  std::string name = Unique("Sales nightly");
  ChildProcess holder({VARDECK_LOCK_HOLDER, name});
  ASSERT_EQ(holder.ReadLine(), "owned");
  EXPECT_FALSE(NamedLock(name).Owned());
  ChildProcess second({VARDECK_LOCK_HOLDER, name});
  EXPECT_EQ(second.ReadLine(), "held");

  holder.Kill(SIGKILL);
  holder.Wait();
  EXPECT_TRUE(NamedLock(name).Owned());
}

TEST(NamedLock, ProgramsStartedWhileHeldDoNotKeepIt) {
  std::string name = Unique("inherited");
  auto lock = std::make_unique<NamedLock>(name);
  ASSERT_TRUE(lock->Owned());
  ChildProcess child({VARDECK_LOCK_HOLDER, Unique("something else")});
  ASSERT_EQ(child.ReadLine(), "owned");
  lock.reset();
  EXPECT_TRUE(NamedLock(name).Owned()) << "the started program still holds the lock";
  child.CloseInput();
  child.Wait();
}

TEST(NamedLock, NeverTwoHoldersWhileTakenAndGivenBackAtOnce) {
  std::string name = Unique("contended");
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> owned{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        NamedLock lock(name);
        if (!lock.Owned()) continue;
        ++owned;
        if (++holders > 1) ++overlaps;
        for (int k = 0; k < 20; ++k) std::this_thread::yield();
        --holders;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_GT(owned, 0);
}

TEST(NamedLock, SameLockInEverySessionOfTheUser) {
  std::string name = Unique("session");
  NamedLock lock(name);
  ASSERT_TRUE(lock.Owned());
  // A desktop session has a runtime folder of its own, cron gives none.
  testsupport::ScratchFolder runtime;
  const char* inherited = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = inherited ? inherited : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  ChildProcess desktop({VARDECK_LOCK_HOLDER, name});
  if (inherited) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(desktop.ReadLine(), "held");

  struct stat info;
  ASSERT_EQ(::stat(("/tmp/vardeck-" + std::to_string(::geteuid())).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

// The lock folder is the user's own: one that another user made first, or
// one that others may enter, is never used, and the lock says why.
TEST(NamedLock, AFolderThatIsNotPrivateIsReportedNotUsed) {
  testsupport::CrontabUser user;
  const passwd* account = ::getpwnam(user.Name().c_str());
  ASSERT_NE(account, nullptr);
  const uid_t uid = account->pw_uid;
  const std::string folder = "/tmp/vardeck-" + std::to_string(uid);
  struct Case {
    uid_t owner;
    std::filesystem::perms mode;
    std::string problem;
  } cases[] = {
      {0, std::filesystem::perms::owner_all, "the lock folder \"" + folder + "\" belongs to another user"},
      {uid, std::filesystem::perms::all, "the lock folder \"" + folder + "\" is open to other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, c.mode);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner == 0 ? 0 : account->pw_gid), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(account->pw_gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
      NamedLock lock("any task");
      ::_exit(!lock.Owned() && lock.Problem() == c.problem ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

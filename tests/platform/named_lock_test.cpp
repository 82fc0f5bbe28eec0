// The named lock across objects and processes.
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/crontab_user.h"
#include "tests/support/run_as_nobody.h"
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

// Root's locks lie below /run, where no other user may make a folder,
// whatever HOME says.
TEST(NamedLock, RootsLocksLieBelowRunWhateverHomeSays) {
  std::string name = Unique("session");
  NamedLock lock(name);
  ASSERT_TRUE(lock.Owned());
  testsupport::ScratchFolder elsewhere;
  const char* inherited = std::getenv("HOME");
  const std::string saved = inherited ? inherited : "";
  ::setenv("HOME", elsewhere.Path().c_str(), 1);
  ChildProcess other_home({VARDECK_LOCK_HOLDER, name});
  if (inherited) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
  EXPECT_EQ(other_home.ReadLine(), "held");

  struct stat info;
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
  ASSERT_EQ(::lstat("/run/vardeck", &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, 0u);
}

// Runs body in a child that has become the account, with the variables of
// environment set (an empty value unsets one); its exit code.
int AsUser(const passwd& account, const std::vector<std::pair<const char*, std::string>>& environment,
           const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(account.pw_gid) != 0 || ::setuid(account.pw_uid) != 0) ::_exit(125);
    for (const auto& [variable, value] : environment) {
      if (value.empty()) ::unsetenv(variable);
      else ::setenv(variable, value.c_str(), 1);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A user's locks live in the cache of the home folder that the user database
// names: a cron run (no HOME, no runtime folder) and runs whose HOME names
// another folder of the user's, a folder not the user's, or nothing meet in
// one lock, and a folder in /tmp that another user ("nobody") made first
// stops nothing. A lock folder that others may enter is reported, never used.
TEST(NamedLock, AUsersRunsMeetWhateverTheirEnvironment) {
  testsupport::ScratchFolder scratch;
  const std::filesystem::path home = scratch.Path() / "home";
  const std::filesystem::path other_home = scratch.Path() / "other home";
  std::filesystem::create_directory(home);
  std::filesystem::create_directory(other_home);
  testsupport::CrontabUser user(home.string());
  const passwd* found = ::getpwnam(user.Name().c_str());
  ASSERT_NE(found, nullptr);
  const passwd account = *found;
  for (const auto& folder : {home, other_home})
    ASSERT_EQ(::chown(folder.c_str(), account.pw_uid, account.pw_gid), 0);
  const std::string squatted = "/tmp/vardeck-" + std::to_string(account.pw_uid);
  std::filesystem::remove_all(squatted);
  ASSERT_EQ(testsupport::RunAsNobody([&] { return ::mkdir(squatted.c_str(), 0700); }), 0);

  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const std::string name = Unique("one task");
  std::thread cron([&] {
    EXPECT_EQ(AsUser(account, {{"HOME", ""}, {"XDG_RUNTIME_DIR", ""}},
                     [&] {
                       NamedLock lock(name);
                       const char answer = lock.Owned() ? 'o' : 'n';
                       if (::write(ready[1], &answer, 1) != 1) return 3;
                       char ignored;
                       ::close(release[1]);
                       return ::read(release[0], &ignored, 1) >= 0 && lock.Owned() ? 0 : 1;
                     }),
              0);
  });
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'o') << "the cron run could not take its lock";
  const struct {
    const char* run;
    std::string home;
  } others[] = {{"a desktop run", home.string()},
                {"HOME another folder of the user's", other_home.string()},
                {"HOME a folder of root's", "/root"},
                {"HOME a folder of another user's", squatted}};
  for (const auto& other : others) {
    EXPECT_EQ(AsUser(account, {{"HOME", other.home}, {"XDG_RUNTIME_DIR", scratch.Path().string()}},
                     [&] {
                       NamedLock lock(name);
                       return !lock.Owned() && lock.Problem().empty() ? 0 : 1;
                     }),
              0)
        << other.run << " did not meet the cron run's lock";
  }
  ::close(release[1]);
  cron.join();
  for (int fd : {ready[0], ready[1], release[0]}) ::close(fd);

  // Locks let go leave no file behind, nor the nested folders of a long
  // name; the lock folder itself stays the user's.
  const std::filesystem::path folder = home / ".cache" / "vardeck";
  EXPECT_EQ(AsUser(account, {}, [] { return NamedLock(std::string(700, 'n')).Owned() ? 0 : 1; }), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));


  std::filesystem::permissions(folder, std::filesystem::perms::all);
  EXPECT_EQ(AsUser(account, {{"HOME", other_home.string()}},
                   [&] {
                     NamedLock lock("any task");
                     return !lock.Owned() && lock.Problem() == "the lock folder \"" + folder.string() +
                                                                   "\" is open to other users"
                                ? 0
                                : 1;
                   }),
            0);
  std::filesystem::remove_all(squatted);
}

}  // namespace

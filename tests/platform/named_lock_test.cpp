// The named lock across objects and processes.
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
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
}

TEST(NamedLock, RuntimeFolderIsPrivate) {
  testsupport::ScratchFolder runtime;
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = previous ? previous : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  bool owned = NamedLock(Unique("private")).Owned();
  struct stat info;
  int found = ::stat((runtime.Path() / "vardeck").c_str(), &info);
  if (previous) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");

  EXPECT_TRUE(owned);
  ASSERT_EQ(found, 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

}  // namespace

// Concurrent writers and writers that die: no value and no old file is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Key(int writer, int n) { return "Writer" + std::to_string(writer) + "Key" + std::to_string(n); }

// A section of many keys, so that writing the file takes many write calls.
std::string BigFile() {
  std::string content = "[Tasks]\n";
  for (int i = 0; i < 1000; ++i) content += "Filler" + std::to_string(i) + "=" + std::string(60, 'f') + "\n";
  return content;
}

::testing::AssertionResult HoldsAllFiller(const platform::IniFile& ini) {
  for (int i = 0; i < 1000; ++i) {
    if (ini.Read("Tasks", "Filler" + std::to_string(i)) != std::string(60, 'f')) {
      return ::testing::AssertionFailure() << "Filler" << i << " lost";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(IniFileSafetyTest, ConcurrentWritersInManyProcessesLoseNoValue) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "shared.ini").string());
  constexpr int kWriters = 8;
  constexpr int kKeys = 200;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 0; n < kKeys; ++n) {
        if (!ini.Write("Shared", Key(w, n), std::to_string(w * 1000 + n))) ::_exit(1);
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  int lost = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kKeys; ++n) {
      if (ini.Read("Shared", Key(w, n)) != std::to_string(w * 1000 + n)) ++lost;
    }
  }
  EXPECT_EQ(lost, 0);
}

TEST(IniFileSafetyTest, WriterKilledWhileWritingLeavesTheOldFileWhole) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "vardeck.ini").string());
  const std::string old = BigFile();
  std::ofstream(ini.Path(), std::ios::binary) << old;

  // The file-size limit kills the writer (SIGXFSZ) halfway through writing
  // the new content.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit noCore{0, 0};
    const rlimit half{old.size() / 2, old.size() / 2};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &half);
    ini.Write("Tasks", "LastBackup", "/backups/db.fbk");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not stopped mid-write";
  EXPECT_TRUE(Get(ini.Path()) == old) << "the old file did not stay whole";

  ASSERT_TRUE(ini.Write("Tasks", "LastBackup", "/backups/db.fbk"));
  EXPECT_EQ(ini.Read("Tasks", "LastBackup"), "/backups/db.fbk");
  EXPECT_TRUE(HoldsAllFiller(ini));
}

TEST(IniFileSafetyTest, WriterKilledAtAnyMomentLeavesAFileThatReadsWhole) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "vardeck.ini").string());
  std::ofstream(ini.Path(), std::ios::binary) << BigFile();

  for (int round = 0; round < 20; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 0;; ++n) ini.Write("Tasks", "Counter", std::to_string(n));
    }
    ::usleep(static_cast<useconds_t>(200 + 700 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(HoldsAllFiller(ini)) << "round " << round;
    const std::string counter = ini.Read("Tasks", "Counter");
    EXPECT_EQ(counter.find_first_not_of("0123456789"), std::string::npos) << counter;
  }
}

}  // namespace

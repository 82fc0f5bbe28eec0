// The stand-in for starting the scheduler service: a running daemon is left
// alone, a daemon that is not running is started, and a failure comes back
// with the system's or the daemon's own text. The real cron daemon is not
// started here (it would outlive the test); a process of our own stands in
// for a running one.
#include "platform/scheduler/cron_daemon.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::CronDaemon;
using platform::StartCronDaemon;

// A process with a name of its own, ended at the end of the test.
class RunningProcess {
 public:
  explicit RunningProcess(const fs::path& program) {
    std::string path = program.string();
    char seconds[] = "600";
    char* argv[] = {path.data(), seconds, nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~RunningProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

fs::path Script(const fs::path& folder, const std::string& name, const std::string& body) {
  fs::path path = folder / name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

std::string Unique(const std::string& stem) { return stem + std::to_string(::getpid()); }

TEST(CronDaemonTest, ARunningDaemonIsFoundAndLeftAlone) {
  testsupport::ScratchFolder scratch;
  const std::string name = Unique("vdsleep");
  fs::copy_file("/bin/sleep", scratch.Path() / name);
  // No such program: only a daemon found running gives success.
  const CronDaemon daemon{(scratch.Path() / "missing").string(), name};
  EXPECT_FALSE(platform::CronDaemonRunning(daemon));

  RunningProcess process(scratch.Path() / name);
  ASSERT_TRUE(process.Started());
  for (int wait = 0; wait < 100 && !platform::CronDaemonRunning(daemon); ++wait) ::usleep(20000);
  EXPECT_TRUE(platform::CronDaemonRunning(daemon));
  platform::CronDaemonStart start = StartCronDaemon(daemon);
  EXPECT_EQ(start.code, 0);
  EXPECT_EQ(start.message, "");
}

TEST(CronDaemonTest, StartsADaemonThatIsNotRunningOrReportsWhy) {
  testsupport::ScratchFolder scratch;
  struct Case {
    fs::path program;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {Script(scratch.Path(), "starts", "exit 0"), 0, ""},
      {Script(scratch.Path(), "cannot-lock",
              "echo \"cron: can't lock /var/run/crond.pid, otherpid may be 1: Resource temporarily unavailable\" >&2; "
              "exit 1"),
       1, "cron: can't lock /var/run/crond.pid, otherpid may be 1: Resource temporarily unavailable"},
      {Script(scratch.Path(), "silent", "exit 3"), 3,
       (scratch.Path() / "silent").string() + " ended with exit status 3"},
      {scratch.Path() / "missing", ENOENT, "No such file or directory"},
  };
  for (const Case& c : cases) {
    platform::CronDaemonStart start = StartCronDaemon(CronDaemon{c.program.string(), Unique("vdnodaemon")});
    EXPECT_EQ(start.code, c.code) << c.program;
    EXPECT_EQ(start.message, c.message) << c.program;
  }
}

TEST(CronDaemonTest, WithoutRootRightsTheStartFailsWithTheSystemsText) {
  testsupport::ScratchFolder scratch;
  const fs::path marker = scratch.Path() / "started";
  const fs::path program = Script(scratch.Path(), "daemon", "touch '" + marker.string() + "'");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As the user "nobody".
    int code = -1;
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      platform::CronDaemonStart start = StartCronDaemon(CronDaemon{program.string(), Unique("vdnodaemon")});
      code = start.message == "Operation not permitted" ? start.code : -2;
    }
    [[maybe_unused]] auto written = ::write(report[1], &code, sizeof code);
    ::_exit(0);
  }
  ::close(report[1]);
  int code = 0;
  ASSERT_EQ(::read(report[0], &code, sizeof code), static_cast<ssize_t>(sizeof code));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(code, EPERM);
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace

#include "platform/scheduler/run_program.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

extern char** environ;

namespace platform {

namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void ThrowErrno(int code, const std::string& what) {
  throw std::system_error(code, std::generic_category(), what);
}

UniqueFd AnonymousFile(const char* name) {
  UniqueFd fd(::memfd_create(name, MFD_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(errno, "cannot create a temporary file");
  return fd;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, "cannot write a temporary file");
    done += static_cast<size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) < 0) ThrowErrno(errno, "cannot rewind a temporary file");
}

std::string ReadAll(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) ThrowErrno(errno, "cannot rewind a temporary file");
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, "cannot read a temporary file");
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  void Redirect(int from, int to) { ::posix_spawn_file_actions_adddup2(&actions_, from, to); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) ThrowErrno(errno, "cannot wait for a program");
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "no program to run");
  UniqueFd in = AnonymousFile("input");
  UniqueFd out = AnonymousFile("output");
  UniqueFd err = AnonymousFile("errors");
  WriteAll(in.get(), input);

  SpawnActions actions;
  actions.Redirect(in.get(), STDIN_FILENO);
  actions.Redirect(out.get(), STDOUT_FILENO);
  actions.Redirect(err.get(), STDERR_FILENO);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int failed = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  if (failed != 0) ThrowErrno(failed, "cannot run " + argv[0]);

  ProgramResult result;
  result.exit_status = WaitFor(pid);
  result.output = ReadAll(out.get());
  result.errors = ReadAll(err.get());
  return result;
}

}  // namespace platform

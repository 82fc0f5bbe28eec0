/*
 * Runs a program with its standard input and output on two pipes to the test, and its standard
 * error on a descriptor the test chooses. The constructor spawns it. Write and CloseInput feed its
 * input. ReadLine and ReadAll share pending_, which holds bytes read past the last returned line,
 * so a ReadAll after a ReadLine loses nothing. Wait reaps the child once and clears pid_, which
 * Kill and the destructor check.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, int stderr_fd) {
  int to_child[2], from_child[2];
  // O_CLOEXEC keeps the child from inheriting the test's pipe ends; the dup2 in the spawned child
  // clears the flag only on the copies that become descriptors 0, 1 and 2.
  if (::pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  if (stderr_fd != STDERR_FILENO) ::posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // posix_spawnp searches PATH when argv[0] has no slash, and it returns its error code rather
  // than setting errno, hence strerror(error) below.
  int error = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The parent has dropped the child's ends, so the child's exit gives end of file on output_, and
  // CloseInput gives the child end of file on its input.
  input_ = to_child[1];
  output_ = from_child[0];
  if (error != 0) {
    ::close(input_);
    ::close(output_);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
}

std::string ChildProcess::ReadLine() {
  while (true) {
    // With pending_ holding "a\nb", the call returns "a" and keeps "b" for the next call.
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[4096];
    ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file or a read error returns whatever is buffered, which may be empty, so an empty
    // result can mean an empty line or the end of the output.
    if (n <= 0) {
      std::string rest;
      rest.swap(pending_);
      return rest;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

std::string ChildProcess::ReadAll() {
  std::string all;
  all.swap(pending_);
  char buffer[4096];
  ssize_t n;
  // Reads until end of file, that is until no process holds the pipe's writing end any more.
  while ((n = ::read(output_, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    all.append(buffer, static_cast<size_t>(n));
  }
  return all;
}

void ChildProcess::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from done until every byte is
    // written.
    ssize_t n = ::write(input_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the child");
    done += static_cast<size_t>(n);
  }
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::Kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::Wait() {
  int status = 0;
  // After one Wait, pid_ is -1, so later calls and the destructor return 0 without waiting again.
  if (pid_ <= 0) return status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

}  // namespace testsupport

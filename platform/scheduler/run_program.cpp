/*
 * Runs a program with its three standard streams bound to memfd files. The input is written and
 * rewound before the spawn, then the child is waited for, and only after that are output and
 * errors rewound and read back. MFD_CLOEXEC closes these descriptors across exec, and the files go
 * away with their FileDescriptor objects.
 */
#include "platform/scheduler/run_program.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/process_spawn.h"

namespace platform {

namespace {

[[noreturn]] void ThrowErrno(int code, const std::string& what) {
  throw std::system_error(code, std::generic_category(), what);
}

FileDescriptor AnonymousFile(const char* name) {
  FileDescriptor fd(::memfd_create(name, MFD_CLOEXEC));
  if (!fd.Valid()) ThrowErrno(errno, "cannot create a temporary file");
  return fd;
}

void Rewind(const FileDescriptor& fd) {
  if (::lseek(fd.Get(), 0, SEEK_SET) < 0) ThrowErrno(errno, "cannot rewind a temporary file");
}

std::string ReadAll(const FileDescriptor& fd) {
  Rewind(fd);
  std::string text;
  if (!fd.ReadToEnd(text)) ThrowErrno(errno, "cannot read a temporary file");
  return text;
}

int WaitFor(pid_t pid) {
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure throws std::system_error.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) ThrowErrno(errno, "cannot wait for a program");
  }
  // A program ended by a signal gets the shell's convention, e.g. SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "no program to run");
  FileDescriptor in = AnonymousFile("input");
  FileDescriptor out = AnonymousFile("output");
  FileDescriptor err = AnonymousFile("errors");
  if (!in.WriteAll(input)) ThrowErrno(errno, "cannot write a temporary file");
  // The write leaves the offset at the end; rewinding makes the child read the input from its
  // first byte.
  Rewind(in);

  pid_t pid = 0;
  const SpawnOptions options{.search_path = true,
                             .descriptors = {{in.Get(), STDIN_FILENO},
                                             {out.Get(), STDOUT_FILENO},
                                             {err.Get(), STDERR_FILENO}}};
  if (int failed = SpawnProgram(argv, options, pid); failed != 0) ThrowErrno(failed, "cannot run " + argv[0]);

  ProgramResult result;
  // The files are read only after the wait, so they hold everything the program itself wrote
  // before it ended.
  result.exit_status = WaitFor(pid);
  result.output = ReadAll(out);
  result.errors = ReadAll(err);
  return result;
}

}  // namespace platform

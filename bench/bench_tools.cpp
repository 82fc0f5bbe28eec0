/*
 * Both RunProgram and RunForked start the clock before creating the child and then hand the child
 * to Await. Await uses wait4, which returns that one child's resource usage, so the wall time,
 * processor time and peak memory belong to the child alone. Any failure to start the child, wait
 * for it or see it succeed goes through Stop, which prints the command and ends the benchmark with
 * exit code 1.
 */
#include "bench/bench_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

// posix_spawnp is given this process's environment, so the child inherits it.
extern char** environ;

namespace bench {

namespace {

[[noreturn]] void Stop(const std::string& what) {
  std::fprintf(stderr, "failed: %s\n", what.c_str());
  std::exit(1);
}

Measure Await(pid_t child, std::chrono::steady_clock::time_point start, const std::string& what) {
  int status = 0;
  struct rusage usage {};
  // Blocks until this child ends; any other return value stops the benchmark.
  if (::wait4(child, &status, 0, &usage) != child) Stop(what);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A nonzero exit code counts as a failure, and so does ending by a signal, where WIFEXITED is
  // false.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Stop(what);
  // Turns a timeval into seconds, for example 2 s and 500000 µs into 2.5.
  const auto cpu = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss};
}

}  // namespace

Measure RunProgram(const std::vector<std::string>& arguments, const std::string& outputFile) {
  std::string what;
  // The arguments are joined with spaces, without quoting, only to name the command in a failure
  // message.
  for (const auto& argument : arguments) what += argument + " ";
  if (!outputFile.empty()) what += "> " + outputFile;
  std::vector<char*> argv;
  // posix_spawnp takes non-const pointers; the strings stay alive in arguments until the call
  // returns.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // Only the child's descriptor 1 is opened onto the file, truncated and with mode 0644.
  if (!outputFile.empty())
    ::posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  // Searches PATH for argv[0]. On failure it returns an error number rather than -1.
  const int failed = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) Stop(what);
  return Await(child, start, what);
}

Measure RunForked(const std::function<void()>& work) {
  // Flushes every stdio stream, so text still buffered is not written twice, once by each process.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) Stop("fork");
  if (child == 0) {
    // The child leaves through _exit, so its copies of stdio buffers and its exit handlers do not
    // run. Only std::exception is caught here, and exit code 1 becomes Stop in the parent.
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      ::_exit(1);
    }
    ::_exit(0);
  }
  return Await(child, start, "our own work");
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) Stop(command);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread; work handed to other threads is not
// included.
double ThreadCpuSeconds(const std::function<void()>& work) {
  auto now = [] {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
  };
  const double start = now();
  work();
  return now() - start;
}

void SettleDisk() { ::sync(); }

Figures Summarize(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // For {3, 1, 2, 4}, sorted to 1 2 3 4, middle is 2 and the median is (2 + 3) / 2 = 2.5; the
  // minimum is 1.
  const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {values.front(), median};
}

}  // namespace bench

bool bench::GoalMet(double figure, const std::string& goal) {
  // The first two characters are the operator, and stod skips the space after them, so ">= 0.9"
  // gives 0.9. Any operator other than ">=" is treated as "<=".
  const double bound = std::stod(goal.substr(2));
  return goal.compare(0, 2, ">=") == 0 ? figure >= bound : figure <= bound;
}

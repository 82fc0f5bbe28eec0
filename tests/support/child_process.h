#pragma once
// A program run by a test: its standard input and output are pipes to the
// test, its standard error goes where the test says. The destructor kills a
// child that still runs and waits for it.
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts argv[0] (a path, or a name searched in PATH) with argv.
  explicit ChildProcess(const std::vector<std::string>& argv, int stderr_fd = STDERR_FILENO);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of the child's output without its line feed; an empty text
  // when the output ends first.
  std::string ReadLine();
  // The rest of the child's output.
  std::string ReadAll();
  // Writes text to the child's input.
  void Write(const std::string& text);
  // Ends the child's input.
  void CloseInput();
  // Sends signal to the child.
  void Kill(int signal);
  // Waits for the child to end and returns its wait status.
  int Wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};

}  // namespace testsupport

// The console form of a question: asked on a terminal, otherwise answered
// with the button that changes nothing.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/message_box.h"

namespace platform {
namespace {

// Runs MessageBox in a child whose standard input is `input_fd` and returns
// the button the child got.
int AnswerInChild(int input_fd, uint32_t flags) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input_fd, STDIN_FILENO);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDERR_FILENO);
    ::_exit(MessageBox("Vardeck", "Change the task?", flags));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConsoleMessageBox, WithoutATerminalAQuestionGetsTheButtonThatChangesNothing) {
  int devnull = ::open("/dev/null", O_RDONLY);
  struct Case {
    uint32_t flags;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_OKCANCEL, IDCANCEL}};
  for (const Case& c : cases) EXPECT_EQ(AnswerInChild(devnull, c.flags | MB_ICONWARNING), c.answer) << c.flags;
  ::close(devnull);
}

TEST(ConsoleMessageBox, OnATerminalTheUserChoosesAndAnUnknownAnswerAsksAgain) {
  struct Case {
    const char* typed;
    int answer;
  } cases[] = {{"y\n", IDYES}, {"No\n", IDNO}, {"maybe\n\nc\n", IDCANCEL}, {"", IDCANCEL}};
  for (const Case& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::string typed = std::string(c.typed) + "\x04";  // end of input after the answer
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(AnswerInChild(slave, MB_YESNOCANCEL), c.answer) << c.typed;
    ::close(slave);
    ::close(master);
  }
}

}  // namespace
}  // namespace platform

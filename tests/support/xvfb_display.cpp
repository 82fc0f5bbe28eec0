#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

XvfbDisplay::XvfbDisplay() {
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // -displayfd: the server picks a free number and writes it to our pipe once
  // it accepts connections. -noreset: without it the server resets whenever
  // its last client leaves, and a program that connects meanwhile (such as
  // one that first checks for the display, then opens its windows) is
  // refused; a desktop session always has clients, so never resets.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                               "-noreset"},
      quiet);
  ::close(quiet);
  const std::string number = server_->ReadLine();
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  // Ended politely, so that it removes its lock file and socket.
  server_->Kill(SIGTERM);
  server_->Wait();
}

}  // namespace testsupport

#pragma once
// A virtual X display of its own for one test: Xvfb on the first free
// display number, 1024x768 in 24-bit colour, without network access, ended
// at the test's end.
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace testsupport {

class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N", the value for DISPLAY.
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

}  // namespace testsupport

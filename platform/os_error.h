#pragma once
// The error raised when an operating-system facility fails: its message is
// "System Error.  Code: <code>.\r\n<text>", or "A call to an OS function
// failed" when the system reported no error code (code 0).
#include <stdexcept>
#include <string>

namespace platform {

class EOSError : public std::runtime_error {
 public:
  EOSError(int error_code, const std::string& system_text);
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

}  // namespace platform

/*
 * Builds the message of an EOSError from the system's code and text, and keeps the code itself for
 * ErrorCode.
 */
#include "platform/os_error.h"

namespace platform {

namespace {

std::string OSErrorMessage(int error_code, const std::string& system_text) {
  if (error_code == 0) return "A call to an OS function failed";
  return "System Error.  Code: " + std::to_string(error_code) + ".\r\n" + system_text;
}

}  // namespace

EOSError::EOSError(int error_code, const std::string& system_text)
    : std::runtime_error(OSErrorMessage(error_code, system_text)), error_code_(error_code) {}

}  // namespace platform

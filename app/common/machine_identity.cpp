#include "app/common/machine_identity.h"

#include "platform/user_info.h"

namespace app {

namespace {

// The longest user or computer name taken: what a 255-character buffer holds
// besides its terminating zero. A longer name counts as unreadable, and the
// fallback stands in for it as for a name the system does not give.
constexpr size_t kLongestName = 254;

std::string NameOr(const std::optional<std::string>& name, const char* fallback) {
  if (!name || name->empty() || name->size() > kLongestName) return fallback;
  return *name;
}

}  // namespace

std::string GetLocalIPAddress() { return platform::FirstIPv4Address().value_or("unknown"); }

std::string GetWindowsUserName() { return NameOr(platform::CurrentUserName(), "Vardeck"); }

std::string GetWindowsComputerName() { return NameOr(platform::ComputerName(), "unknown host"); }

std::string DefaultSender() {
  return GetWindowsUserName() + " <vardeck@[" + GetLocalIPAddress() + "]>";
}

}  // namespace app

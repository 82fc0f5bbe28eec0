// The default sender and the names that mail gives for the machine.
#include "app/common/machine_identity.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/user_info.h"
#include "tests/support/child_process.h"

namespace {

// Runs a command, reads its whole output before waiting for it to end, and strips trailing
// newlines so the result compares equal to a bare name.
std::string Output(const std::vector<std::string>& argv) {
  testsupport::ChildProcess tool(argv);
  std::string text = tool.ReadAll();
  tool.Wait();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(MachineIdentity, DefaultSenderIsUserNameAndAddressLiteral) {
  std::string sender = app::DefaultSender();
  std::smatch parts;
  // The sender must be a display name, a space and an address literal of four dotted decimal
  // groups; group 1 must equal the login name that id -un prints, and group 2 the first IPv4
  // address the platform reports.
  ASSERT_TRUE(std::regex_match(sender, parts, std::regex(R"((.+) <vardeck@\[(\d+\.\d+\.\d+\.\d+)\]>)")))
      << sender;
  EXPECT_EQ(parts[1], Output({"id", "-un"}));
  EXPECT_EQ(parts[2], platform::FirstIPv4Address());
}

}  // namespace

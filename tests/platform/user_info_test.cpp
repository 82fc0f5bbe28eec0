// User, computer and address against what the system's own tools report.
#include "platform/user_info.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/child_process.h"

namespace {

// Trailing line breaks and spaces are trimmed because tools end their output with them; "hostname
// -I" ends its list with a space.
std::string Output(const std::vector<std::string>& argv) {
  testsupport::ChildProcess tool(argv);
  std::string text = tool.ReadAll();
  tool.Wait();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(UserInfo, NamesMatchTheSystemTools) {
  EXPECT_EQ(platform::CurrentUserName(), Output({"id", "-un"}));
  EXPECT_EQ(platform::ComputerName(), Output({"hostname"}));
}

// The database server's account, looked up by name and by number, as getent
// reads the user database.
TEST(UserInfo, AUserIsFoundByNameAndByNumber) {
  // FindUser is overloaded on a name string and on a numeric id. Looking up one by the other must
  // give the same account.
  const std::optional<platform::UserAccount> by_name = platform::FindUser(std::string("firebird"));
  ASSERT_TRUE(by_name.has_value());
  EXPECT_EQ(std::to_string(by_name->uid), Output({"id", "-u", "firebird"}));
  EXPECT_EQ(std::to_string(by_name->gid), Output({"id", "-g", "firebird"}));
  const std::optional<platform::UserAccount> by_number = platform::FindUser(by_name->uid);
  ASSERT_TRUE(by_number.has_value());
  EXPECT_EQ(by_number->name, "firebird");
  EXPECT_EQ(by_number->home, by_name->home);
  // A user that does not exist gives an empty optional, not an error.
  EXPECT_FALSE(platform::FindUser(std::string("no-such-user-of-vardeck")).has_value());
}

TEST(UserInfo, AddressIsAnIPv4AddressOfThisMachine) {
  std::optional<std::string> address = platform::FirstIPv4Address();
  ASSERT_TRUE(address.has_value());
  in_addr parsed;
  ASSERT_EQ(::inet_pton(AF_INET, address->c_str(), &parsed), 1) << *address;
  // "hostname -I" lists the machine's addresses without loopback. Words containing a dot are the
  // IPv4 ones.
  std::istringstream listed(Output({"hostname", "-I"}));
  std::vector<std::string> external;
  for (std::string word; listed >> word;)
    if (word.find('.') != std::string::npos) external.push_back(word);
  // With no IPv4 address listed, the only acceptable answer is a loopback address.
  if (external.empty()) {
    EXPECT_THAT(*address, ::testing::StartsWith("127."));
  } else {
    EXPECT_THAT(external, ::testing::Contains(*address));
  }
}

}  // namespace

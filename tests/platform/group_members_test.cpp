// Group membership from the real user and group databases, with throwaway
// users: a user's private group holds only that user until another user is
// added to it; a group without members holds nobody that can be trusted.
#include "platform/group_members.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/scheduler/run_program.h"
#include "tests/support/crontab_user.h"

namespace {

// The numeric user ID and primary group ID of an account, as the passwd database gives them.
struct Ids {
  uid_t uid;
  gid_t gid;
};

// Throws when the database has no such account, so the calling test fails instead of going on with
// made-up IDs.
Ids IdsOf(const std::string& name) {
  const passwd* account = ::getpwnam(name.c_str());
  if (!account) throw std::runtime_error("no user " + name);
  return {account->pw_uid, account->pw_gid};
}

bool Contains(const std::vector<gid_t>& groups, gid_t gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

TEST(GroupHasOnlyMembers, APrivateGroupUntilASecondMemberJoins) {
  const testsupport::CrontabUser owner("/nonexistent", "owner");
  const Ids first = IdsOf(owner.Name());
  // The owner is the only member of its private group, through its primary group, so {0, uid}
  // passes while {0} alone leaves that member untrusted.
  EXPECT_TRUE(platform::GroupHasOnlyMembers(first.gid, {0, first.uid}));
  EXPECT_FALSE(platform::GroupHasOnlyMembers(first.gid, {0})) << "its member is not trusted";

  // Passing the owner's name puts the new account in the owner's group, as the checks below
  // expect; from here that group has two members, and uid 0 need not be among the trusted ones.
  const testsupport::CrontabUser member("/nonexistent", "member", owner.Name());
  const Ids second = IdsOf(member.Name());
  EXPECT_FALSE(platform::GroupHasOnlyMembers(first.gid, {0, first.uid}));
  EXPECT_TRUE(platform::GroupHasOnlyMembers(first.gid, {first.uid, second.uid}));

  const std::vector<gid_t> groups = platform::AccountGroups(second.uid, second.gid);
  EXPECT_TRUE(Contains(groups, second.gid));
  EXPECT_TRUE(Contains(groups, first.gid));
  // Joining goes one way: the owner's own list still holds only its primary group.
  EXPECT_EQ(platform::AccountGroups(first.uid, first.gid), std::vector<gid_t>{first.gid});
}

TEST(GroupHasOnlyMembers, AGroupWithoutMembersOrUnknownHasNoTrustedOnes) {
  // The process ID keeps this name apart from the groups of other runs.
  const std::string name = "vardeck-g" + std::to_string(::getpid());
  ASSERT_EQ(platform::RunProgram({"groupadd", "--system", name}).exit_status, 0);
  const group* made = ::getgrnam(name.c_str());
  ASSERT_NE(made, nullptr);
  const gid_t gid = made->gr_gid;
  EXPECT_FALSE(platform::GroupHasOnlyMembers(gid, {0}));
  platform::RunProgram({"groupdel", name});
  EXPECT_FALSE(platform::GroupHasOnlyMembers(gid, {0})) << "a group the database does not know";
}

}  // namespace

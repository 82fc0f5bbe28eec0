/*
 * Turns a root process started through pkexec into the user named by PKEXEC_UID, and keeps root
 * when the variable is absent, empty or 0.
 */
#include "platform/invoking_user.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/user_info.h"

namespace platform {

void BecomeInvokingUser() {
  const char* text = std::getenv("PKEXEC_UID");
  if (::geteuid() != 0 || !text || !*text) return;
  const std::string_view value(text);
  uid_t uid = 0;
  // The whole value must be a number: from_chars fails on a leading sign or space, and the end
  // check rejects any byte after the digits.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), uid);
  if (error != std::errc() || end != value.data() + value.size())
    throw std::runtime_error("PKEXEC_UID holds no user id: \"" + std::string(value) + "\"");
  if (uid == 0) return;
  const std::optional<UserAccount> user = FindUser(uid);
  if (!user) throw std::runtime_error("No user has the id " + std::string(value) + " of PKEXEC_UID");
  const gid_t gid = user->gid;
  // Groups are set before the user id, because once the user id is no longer root the process may
  // not change them.
  if (::initgroups(user->name.c_str(), gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
    throw std::runtime_error("Cannot act as the user " + user->name + ": " + std::strerror(errno));
  ::setenv("HOME", user->home.c_str(), 1);
}

}  // namespace platform

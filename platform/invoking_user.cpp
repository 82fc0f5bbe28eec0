#include "platform/invoking_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

void BecomeInvokingUser() {
  const char* text = std::getenv("PKEXEC_UID");
  if (::geteuid() != 0 || !text || !*text) return;
  const std::string_view value(text);
  uid_t uid = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), uid);
  if (error != std::errc() || end != value.data() + value.size())
    throw std::runtime_error("PKEXEC_UID holds no user id: \"" + std::string(value) + "\"");
  if (uid == 0) return;
  const passwd* user = ::getpwuid(uid);
  if (!user) throw std::runtime_error("No user has the id " + std::string(value) + " of PKEXEC_UID");
  const std::string name = user->pw_name;
  const std::string home = user->pw_dir;
  const gid_t gid = user->pw_gid;
  if (::initgroups(name.c_str(), gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
    throw std::runtime_error("Cannot act as the user " + name + ": " + std::strerror(errno));
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace platform

#include "app/runs/repository_safety.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "app/runs/server_access.h"
#include "platform/folder_safety.h"
#include "platform/quoted.h"
#include "platform/user_info.h"

namespace app {

namespace {

// The name of a user or group, or its number when the database has none.
std::string UserName(uid_t uid) {
  const std::optional<platform::UserAccount> account = platform::FindUser(uid);
  return account ? account->name : std::to_string(uid);
}

std::string GroupName(gid_t gid) { return platform::GroupName(gid).value_or(std::to_string(gid)); }

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

std::string Message(const platform::UnsafeFolder& unsafe) {
  using Cause = platform::UnsafeFolder::Cause;
  const std::string folder = platform::Quoted(unsafe.folder);
  const std::string head = "Unsafe folder " + folder + ": ";
  const std::string harm = " could replace the files that the database server writes and reads there. ";
  const std::string own = "use a folder of your own.";
  const std::string sticky = " or chmod +t " + folder + ", or " + own;
  switch (unsafe.cause) {
    case Cause::Owner:
      return head + "it belongs to user " + platform::Quoted(UserName(unsafe.id)) + ", who" + harm + "Use a folder of your own.";
    case Cause::OthersWrite:
      return head + "other users may write to it (mode " + ModeText(unsafe.mode) + ") and" + harm +
             "Mend it with chmod o-w " + folder + sticky;
    case Cause::GroupWrite: {
      const std::string name = GroupName(unsafe.id);
      if (unsafe.has_acl)
        return head + "the members of group " + platform::Quoted(name) + " may write to it (its access list) and" + harm +
               "Mend it with setfacl -m g::r-x " + folder + sticky;
      return head + "the members of group " + platform::Quoted(name) + " may write to it (mode " + ModeText(unsafe.mode) +
             ") and" + harm + "Mend it with chmod g-w " + folder + sticky;
    }
    case Cause::AclUserWrite: {
      const std::string name = UserName(unsafe.id);
      return head + "user " + platform::Quoted(name) + " may write to it (its access list) and" + harm +
             "Mend it with setfacl -x u:" + name + " " + folder + sticky;
    }
    case Cause::AclGroupWrite: {
      const std::string name = GroupName(unsafe.id);
      return head + "the members of group " + platform::Quoted(name) + " may write to it (its access list) and" + harm +
             "Mend it with setfacl -x g:" + name + " " + folder + sticky;
    }
  }
  return head + harm;
}

}  // namespace

void RequireSafeFolder(const std::string& folder) {
  platform::FolderTrust trust{{0, ::geteuid()}, std::nullopt};
  if (const std::optional<ServerAccountIds> server = ServerAccount()) {
    trust.users.push_back(server->uid);
    trust.group = server->gid;
  }
  if (const std::optional<platform::UnsafeFolder> unsafe = platform::FindUnsafeFolder(folder, trust))
    throw std::runtime_error(Message(*unsafe));
}

}  // namespace app

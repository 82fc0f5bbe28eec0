/*
 * Judges a run's path with trust in root, this process's effective user and, when known, the
 * server's account and group, and turns the first unsafe folder found into an exception. The
 * message first tries the commands that the effective user could run, each chained with the
 * server's grants for the run's other folders. When there are none, it offers root's preferred
 * command, and otherwise only advice to use one's own folder.
 */
#include "app/runs/repository_safety.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/common/folder_words.h"
#include "app/runs/folder_mend.h"
#include "app/runs/server_access.h"
#include "app/runs/server_identity.h"
#include "app/runs/server_reach.h"
#include "platform/account_access.h"
#include "platform/folder_safety.h"
#include "platform/group_members.h"
#include "platform/quoted.h"

namespace app {

namespace {

// A path that cannot be walked: the system's reason and what lets the walk
// through.
std::string CannotCheckMessage(const platform::UnsafeFolder& unsafe) {
  // For a path that cannot be walked, unsafe.id carries the errno of the failed step.
  const int reason = static_cast<int>(unsafe.id);
  const std::string mend = reason == EACCES  ? "Let this user enter every folder on the path, or use a folder of your own."
                           : reason == ELOOP ? "Mend the links on the path, or use a folder of your own."
                                             : "Use a folder of your own.";
  return "Cannot check folder " + platform::Quoted(unsafe.folder) + ": " + std::strerror(reason) + ". " + mend;
}

// Each command followed by `then` (when there is one), as alternatives.
std::string Alternatives(const std::vector<std::string>& commands, const std::string& then) {
  std::string text;
  // With commands {"A", "B"} and then "G", the text is "A && G, or B && G, or ", so the caller
  // closes it with its last alternative.
  for (const std::string& command : commands) text += command + (then.empty() ? "" : " && " + then) + ", or ";
  return text;
}

// The grants that the server's account needs in the other folders of the
// run, so that the unsafe folder's mend is the last one the run asks for.
std::string OtherGrants(const std::string& folder, const ServerNeeds& needs, const ServerIdentity& server,
                        uid_t runner) {
  std::vector<ServerLack> lacks = FindServerLacks(needs, server);
  // The unsafe folder's own lack is left out, because its mend already grants the server what it
  // needs there.
  std::erase_if(lacks, [&](const ServerLack& lack) { return lack.path == folder; });
  return GrantCommands(lacks, server, runner);
}

std::string Message(const platform::UnsafeFolder& unsafe, const ServerNeeds& needs,
                    const platform::FolderTrust& trust) {
  if (unsafe.cause == platform::UnsafeFolder::Cause::CannotCheck) return CannotCheckMessage(unsafe);
  const std::string head = "Unsafe folder " + platform::Quoted(unsafe.folder) + ": " + WhoMayChange(unsafe) +
                           " could replace the files that the database server writes and reads there. ";
  // A link of another user is theirs to re-point, whatever its folder allows.
  if (unsafe.cause == platform::UnsafeFolder::Cause::LinkOwner) return head + "Use a folder of your own.";
  const std::optional<ServerIdentity> server = FindServerIdentity();
  const std::optional<platform::FileAccess> file = platform::ReadFileAccess(unsafe.folder);
  // Without the server's identity or the folder's ownership and mode, no command can be worded.
  if (!server || !file) return head + "Use a folder of your own.";
  const std::map<std::string, ServerUse> uses = ServerUses(needs);
  const auto found = uses.find(unsafe.folder);
  // A folder that the needs do not name lies on the way to one, so the server only has to pass
  // through it.
  const ServerUse use = found == uses.end() ? ServerUse::PassThrough : found->second;
  // A group counts as harmless when it is the server's group or when all its members are trusted
  // users.
  const auto trusted_group = [&](gid_t gid) {
    return (trust.group && *trust.group == gid) || platform::GroupHasOnlyMembers(gid, trust.users);
  };
  const uid_t runner = ::geteuid();
  const std::vector<std::string> mends = UnsafeFolderMends(unsafe, *file, use, *server, runner, trusted_group);
  if (!mends.empty())
    return head + "Mend it with " + Alternatives(mends, OtherGrants(unsafe.folder, needs, *server, runner)) +
           "use a folder of your own.";
  // Asking again with uid 0 tells whether root could mend it; only root's first, preferred command
  // is offered.
  const std::vector<std::string> by_root = UnsafeFolderMends(unsafe, *file, use, *server, 0, trusted_group);
  if (by_root.empty()) return head + "Use a folder of your own.";
  return head + "Root can mend it with " + by_root.front() + "; or use a folder of your own.";
}

}  // namespace

platform::JudgedPath JudgeSafePath(const std::string& path, const ServerNeeds& needs) {
  // Trust starts with root and the effective user, and with no trusted group.
  platform::FolderTrust trust{{0, ::geteuid()}, std::nullopt};
  // Without the server's account, only root and this user count as owners who may change the path.
  if (const std::optional<ServerAccountIds> server = ServerAccount()) {
    trust.users.push_back(server->uid);
    trust.group = server->gid;
  }
  platform::JudgedPath judged = platform::JudgePath(path, trust);
  if (judged.unsafe) throw std::runtime_error(Message(*judged.unsafe, needs, trust));
  return judged;
}

std::string RequireSafePath(const std::string& path, const ServerNeeds& needs) {
  // Only the resolved path is kept; the held folder and the missing names go with the judged
  // result.
  return JudgeSafePath(path, needs).path;
}

}  // namespace app

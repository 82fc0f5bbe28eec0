/*
 * Checks whether the server's account may use every path that ServerUses names, and turns what it
 * lacks into one error with commands that mend it. FindServerLacks reads each path's access and
 * keeps those AccountMay refuses; GrantCommands asks folder_mend for one command per lack;
 * RequireServerAccess first offers the commands the current user can run, else root's.
 */
#include "app/runs/server_reach.h"

#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "app/common/folder_words.h"
#include "app/runs/folder_mend.h"
#include "platform/quoted.h"

namespace app {

namespace {

std::string Lack(ServerUse use) {
  switch (use) {
    case ServerUse::PassThrough:
      return "cannot pass through ";
    case ServerUse::ReadFile:
      return "cannot read ";
  }
  return "cannot use ";
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  // The separator goes only between parts: "a" and "b" with " && " give "a && b"; no parts give an
  // empty string.
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

std::vector<ServerLack> FindServerLacks(const ServerNeeds& needs, const ServerIdentity& server) {
  std::vector<ServerLack> lacks;
  for (const auto& [path, use] : ServerUses(needs)) {
    const std::optional<platform::FileAccess> file = platform::ReadFileAccess(path);
    // A path whose access cannot be read is skipped, not reported.
    if (file && !platform::AccountMay(*file, server.ids, RightsFor(use))) lacks.push_back({path, use, *file});
  }
  return lacks;
}

std::string GrantCommands(const std::vector<ServerLack>& lacks, const ServerIdentity& server, uid_t runner) {
  std::vector<std::string> commands;
  for (const ServerLack& lack : lacks) {
    // One lack the runner cannot mend empties the whole answer, so no partial mend is offered.
    if (!CanMend(lack.file, runner)) return {};
    commands.push_back(GrantCommand(lack.path, lack.file, lack.use, server, runner));
  }
  return Joined(commands, " && ");
}

void RequireServerAccess(const ServerNeeds& needs) {
  const std::optional<ServerIdentity> server = FindServerIdentity();
  if (!server) return;
  const std::vector<ServerLack> lacks = FindServerLacks(needs, *server);
  if (lacks.empty()) return;
  std::vector<std::string> what;
  for (const ServerLack& lack : lacks)
    what.push_back(Lack(lack.use) + platform::Quoted(lack.path) + " (mode " + ModeText(lack.file.mode) +
                   (lack.file.acl.empty() ? "" : " and its access list") + ")");
  const std::string head = "The database server's account " + platform::Quoted(server->name) + " " +
                           Joined(what, " and ") + ", which this run needs of it. ";
  // The effective user is the one judged able to mend.
  const std::string mend = GrantCommands(lacks, *server, ::geteuid());
  if (!mend.empty()) throw std::runtime_error(head + "Mend it with " + mend + ".");
  // Runner 0 asks for the commands as root would run them.
  throw std::runtime_error(head + "Root can mend it with " + GrantCommands(lacks, *server, 0) +
                           "; or use another folder.");
}

}  // namespace app

// Every mend that root is offered for a folder a run cannot use works: for
// folders that other users may change, through the mode or through ACL
// entries, and folders the server's account cannot reach, each suggested
// command, run as printed on a fresh copy of the folder, leaves a folder
// that the run accepts, and the server's account able to create files in it
// or to pass through it. Real folders, real ACLs, the real server account.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runs/repository_safety.h"
#include "app/runs/server_reach.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The message that RequireSafePath or RequireServerAccess raises for the
// needs; empty when both accept them.
std::string Refusal(const std::string& folder, const app::ServerNeeds& needs) {
  try {
    app::RequireSafePath(folder, needs);
    app::RequireServerAccess(needs);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// The commands a message offers, each an alternative: from "Mend it with "
// on, separated by ", or ", without the last ("use a folder of your own").
std::vector<std::string> Mends(const std::string& message) {
  const std::string lead = "Mend it with ";
  const size_t start = message.find(lead);
  if (start == std::string::npos) return {};
  std::string rest = message.substr(start + lead.size());
  if (rest.ends_with(".")) rest.pop_back();
  std::vector<std::string> commands;
  for (size_t at; (at = rest.find(", or ")) != std::string::npos; rest.erase(0, at + 5))
    commands.push_back(rest.substr(0, at));
  if (!rest.starts_with("use a folder")) commands.push_back(rest);
  return commands;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(FolderMends, EachCommandRootIsOfferedMakesTheFolderUsable) {
  ASSERT_EQ(::geteuid(), 0u) << "giving folders to other users needs root";
  ASSERT_NE(::getpwnam("nobody"), nullptr);
  ASSERT_NE(::getgrnam("staff"), nullptr);
  const testsupport::ScratchFolder scratch;
  struct Case {
    const char* name;
    const char* set_up;  // shell commands on "$f", the folder
    const char* says;
  } cases[] = {
      {"open to all", "chmod 0777 \"$f\"", "other users may write to it (mode 0777)"},
      {"open to all and to staff", "chgrp staff \"$f\" && chmod 0777 \"$f\"", "other users may write"},
      {"staff may write", "chgrp staff \"$f\" && chmod 2775 \"$f\"", "the members of group \"staff\""},
      {"staff may write, closed to others", "chgrp staff \"$f\" && chmod 0770 \"$f\"",
       "the members of group \"staff\""},
      {"an entry lets nobody write", "chmod 0755 \"$f\" && setfacl -m u:nobody:rwx \"$f\"",
       "user \"nobody\" may write to it (its access list)"},
      {"an entry lets staff write", "chmod 0750 \"$f\" && setfacl -m g:staff:rwx \"$f\"",
       "the members of group \"staff\" may write to it (its access list)"},
      {"the owning group writes through the list",
       "chgrp staff \"$f\" && chmod 0770 \"$f\" && setfacl -m u:nobody:r \"$f\"",
       "the members of group \"staff\" may write to it (its access list)"},
      {"root's 0700", "chmod 0700 \"$f\"", "cannot pass through"},
      {"an entry, but not the server's", "chmod 0700 \"$f\" && setfacl -m u:nobody:rx \"$f\"",
       "cannot pass through"},
  };
  int copies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fresh = [&] {
      const fs::path parent = scratch.Path() / std::to_string(++copies);
      const fs::path folder = parent / "folder";
      fs::create_directories(folder);
      fs::permissions(parent, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      EXPECT_EQ(Shell("f='" + folder.string() + "'; " + c.set_up), 0);
      return folder;
    };
    // A folder passed through on the way to another the run makes.
    const auto needs_of = [&](const fs::path& folder) {
      app::ServerNeeds needs;
      needs.open_in.push_back((folder / "made by the run").string());
      return needs;
    };
    const fs::path first = fresh();
    const std::string message = Refusal(first.string(), needs_of(first));
    ASSERT_THAT(message, HasSubstr(c.says));
    const std::vector<std::string> mends = Mends(message);
    ASSERT_FALSE(mends.empty()) << message;
    for (size_t i = 0; i < mends.size(); ++i) {
      SCOPED_TRACE(mends[i]);
      // The same set-up again, for the message to name the fresh folder.
      const fs::path folder = fresh();
      const std::vector<std::string> commands = Mends(Refusal(folder.string(), needs_of(folder)));
      ASSERT_EQ(commands.size(), mends.size());
      ASSERT_EQ(Shell(commands[i]), 0);
      EXPECT_EQ(Refusal(folder.string(), needs_of(folder)), "");
    }
  }
}

}  // namespace

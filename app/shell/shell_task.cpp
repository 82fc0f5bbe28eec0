/*
 * Decides whether a server string names this machine, and builds a file verb's task from the first
 * settings section, in file order, that lends a user, a password and a local server.
 */
#include "app/shell/shell_task.h"

#include <filesystem>
#include <string_view>

#include "app/tasks/settings_file.h"
#include "platform/ascii_case.h"
#include "platform/user_info.h"

namespace app {

bool IsThisMachine(const std::string& Server) {
  std::string_view host = Server;
  // Drops a trailing "/port", so "localhost/3050" is checked as "localhost" and "::1/3050" as
  // "::1".
  if (auto slash = host.rfind('/'); slash != std::string_view::npos) host = host.substr(0, slash);
  // An empty server or a bare "/3050" never counts as local.
  if (host.empty()) return false;
  for (std::string_view local : {"localhost", "127.0.0.1", "::1"})
    if (platform::EqualIgnoringCase(host, local)) return true;
  const auto computer = platform::ComputerName();
  return computer && platform::EqualIgnoringCase(host, *computer);
}

std::optional<TBackupTaskSettings> ShellTask(const std::string& FileName) {
  for (const auto& section : ReadIniSectionNames()) {
    TBackupTaskSettings lender;
    LoadTaskSettings(section, lender);
    if (lender.User.empty() || lender.Pass.empty() || !IsThisMachine(lender.Server)) continue;
    TBackupTaskSettings task;
    task.User = lender.User;
    task.Pass = lender.Pass;
    task.Server = lender.Server;
    // absolute() joins a relative name to the current folder: "db.fdb" run in "/data" gives DB
    // "/data/db.fdb" and Location "/data/".
    const auto file = std::filesystem::absolute(FileName);
    task.Location = file.parent_path().string() + "/";
    task.DB = file.string();
    task.DoArchive = true;
    return task;
  }
  return std::nullopt;
}

}  // namespace app

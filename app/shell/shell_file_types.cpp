#include "app/shell/shell_file_types.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "app/common/app_globals.h"
#include "app/common/unsafe_path.h"
#include "app/shell/file_type_icons.h"
#include "platform/invoking_user.h"

namespace app {

namespace {

constexpr const char* kCompressedType = "application/x-vardeck-compressed";
constexpr const char* kBackupType = "application/x-vardeck-backup";
constexpr const char* kDatabaseType = "application/x-vardeck-database";

// Root's registration writes only into folders that no other user could
// rearrange: an environment taken over from a user (su without "-") may name
// a data folder of theirs, where a link could lead root's files and the
// caches' rebuilds into any folder.
void RequireSafeDataFolders(const std::filesystem::path& root) {
  if (::geteuid() != 0) return;
  for (const auto& folder : platform::DesktopDataFolders(root)) {
    const std::string problem =
        UnsafePathProblem(folder.string(), "the files that the desktop registration writes there", false);
    if (!problem.empty()) throw std::runtime_error(problem);
  }
}

}  // namespace

platform::DesktopIntegration VardeckFileTypes(const std::string& ProgramPath) {
  platform::DesktopIntegration types;
  types.package = "vardeck";
  types.types = {
      {kCompressedType, "Compressed Firebird backup", kBackupIconName, {"*.fbkz", "*.zlib"}},
      {kBackupType, "Firebird backup", kBackupIconName, {"*.fbk", "*.gbk"}},
      {kDatabaseType, "Firebird database", kDatabaseIconName, {"*.fdb"}},
  };
  types.icons = {{kDatabaseIconName, DatabaseIconSvg()}, {kBackupIconName, BackupIconSvg()}};
  types.launchers = {
      {"vardeck-restore.desktop", "Restore this backup", ProgramPath, {"/RESTORE", "%f"},
       {kCompressedType, kBackupType}},
      {"vardeck-backup.desktop", "Backup this database", ProgramPath, {"/BACKUP", "%f"}, {kDatabaseType}},
  };
  return types;
}

void RegisterShellTypes(bool Register, bool System) {
  if (!System) platform::BecomeInvokingUser();
  const auto root = System ? platform::MachineDataFolder() : platform::UserDataFolder();
  const auto types = VardeckFileTypes(ProgramPath);
  RequireSafeDataFolders(root);
  if (Register)
    platform::InstallDesktopIntegration(root, types);
  else
    platform::RemoveDesktopIntegration(root, types);
}

}  // namespace app

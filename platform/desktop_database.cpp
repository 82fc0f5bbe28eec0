/*
 * Writes and removes a program's desktop integration files below a data folder, then refreshes
 * that folder's caches. PlanFiles turns the integration into a list of paths and texts first.
 * Every desktop entry is therefore built, and may throw, before any file is touched. Each file is
 * then written whole through a pending file. Removal unlinks the same paths, computed the same
 * way. Failures surface as EDesktopDatabaseError naming the path or tool.
 */
#include "platform/desktop_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/pending_file.h"
#include "platform/scheduler/run_program.h"
#include "platform/user_info.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct PlannedFile {
  fs::path path;
  std::string text;
};

fs::path MimeFolder(const fs::path& root) { return root / "mime"; }
fs::path ApplicationsFolder(const fs::path& root) { return root / "applications"; }
fs::path IconFolder(const fs::path& root) { return root / "icons" / "hicolor" / "scalable" / "mimetypes"; }

// DesktopEntryText runs here, so a program path it rejects throws before installing writes
// anything.
std::vector<PlannedFile> PlanFiles(const fs::path& root, const DesktopIntegration& integration) {
  std::vector<PlannedFile> files;
  files.push_back({MimeFolder(root) / "packages" / (integration.package + ".xml"), MimePackageText(integration.types)});
  for (const auto& icon : integration.icons) files.push_back({IconFolder(root) / (icon.name + ".svg"), icon.svg});
  for (const auto& launcher : integration.launchers)
    files.push_back({ApplicationsFolder(root) / launcher.file_name, DesktopEntryText(launcher)});
  return files;
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
  throw EDesktopDatabaseError("Cannot " + what + " " + path.string() + ": " + std::strerror(error));
}

void CreateFolders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) Fail("create the folder", folder, error.value());
}

// Writes Text into Path as a whole (platform/pending_file.h), readable by
// everyone whatever the umask, as the desktop's files must be.
void WriteWholeFile(const fs::path& path, const std::string& text) {
  // The temporary file sits beside the target with a random suffix. fchmod to 0644 overrides the
  // mode the umask gave it. Because of short-circuiting, errno comes from the first step that
  // failed.
  PendingFile file(path.string(), path.string() + ".tmp-XXXXXX");
  if (!file.Valid() || ::fchmod(file.File().Get(), 0644) != 0 || !file.File().WriteAll(text) || !file.Commit(true))
    Fail("write", path, errno);
}

void RemoveFile(const fs::path& path) {
  // A file already gone is no error, so removing twice, or removing what was never installed,
  // succeeds.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("remove", path, errno);
}

void RunUpdate(const std::string& tool, const fs::path& folder) {
  ProgramResult result;
  try {
    // A tool that cannot be started surfaces as system_error and becomes this module's error; a
    // nonzero exit reports the tool's error output instead.
    result = RunProgram({tool, folder.string()});
  } catch (const std::system_error& error) {
    throw EDesktopDatabaseError("Cannot run " + tool + ": " + error.code().message());
  }
  if (result.exit_status != 0)
    throw EDesktopDatabaseError(tool + " " + folder.string() + " failed: " + result.errors);
}

void UpdateCaches(const fs::path& root) {
  // A cache is rebuilt only when its folder exists, so removing from a data folder that never held
  // an installation runs neither tool.
  if (fs::is_directory(MimeFolder(root) / "packages")) RunUpdate("update-mime-database", MimeFolder(root));
  if (fs::is_directory(ApplicationsFolder(root))) RunUpdate("update-desktop-database", ApplicationsFolder(root));
}

}  // namespace

fs::path UserDataFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as is an empty HOME. An effective user unknown to the
  // user database falls back to "/", giving /.local/share.
  if (data_home && data_home[0] == '/') return data_home;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share";
  const std::optional<UserAccount> user = FindUser(::geteuid());
  return fs::path(user ? user->home : "/") / ".local" / "share";
}

fs::path MachineDataFolder() { return "/usr/local/share"; }

std::vector<fs::path> DesktopDataFolders(const fs::path& root) {
  return {MimeFolder(root) / "packages", ApplicationsFolder(root), IconFolder(root)};
}

void InstallDesktopIntegration(const fs::path& root, const DesktopIntegration& integration) {
  const std::vector<PlannedFile> files = PlanFiles(root, integration);
  for (const auto& file : files) {
    CreateFolders(file.path.parent_path());
    WriteWholeFile(file.path, file.text);
  }
  UpdateCaches(root);
}

void RemoveDesktopIntegration(const fs::path& root, const DesktopIntegration& integration) {
  RemoveFile(MimeFolder(root) / "packages" / (integration.package + ".xml"));
  for (const auto& icon : integration.icons) RemoveFile(IconFolder(root) / (icon.name + ".svg"));
  for (const auto& launcher : integration.launchers) RemoveFile(ApplicationsFolder(root) / launcher.file_name);
  UpdateCaches(root);
}

}  // namespace platform

#pragma once
// A program's file types and verbs in a desktop data folder, the stand-in
// for the shell's file-type registry. A data folder is the user's
// ($XDG_DATA_HOME, by default ~/.local/share) or the machine's
// (/usr/local/share). Installing writes our own files only, each as a whole
// (a temporary file renamed into place, so a reader or a second installer
// never sees half a file):
//   mime/packages/<package>.xml                      the types
//   applications/<launcher>.desktop                  one per verb
//   icons/hicolor/scalable/mimetypes/<icon>.svg      the types' icons
// and then rebuilds the folder's caches with update-mime-database and
// update-desktop-database, which is how the desktop learns of the change.
// Removing deletes exactly those files and rebuilds the caches again. Other
// programs' files and the user's choices (mimeapps.list) are never touched.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"

namespace platform {

struct DesktopIcon {
  std::string name;  // the icon's name in the theme, as the types refer to it
  std::string svg;
};

struct DesktopIntegration {
  std::string package;  // the package file's name without ".xml"
  std::vector<DesktopMimeType> types;
  std::vector<DesktopIcon> icons;
  std::vector<DesktopLauncher> launchers;
};

// Raised when a file cannot be written or removed, or a cache update fails;
// the text names the file or the tool and the system's reason.
class EDesktopDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// .local/share in $HOME (or, without HOME, in the home folder that the user
// database gives for the effective user).
std::filesystem::path UserDataFolder();

// The machine's data folder for files that no package owns.
std::filesystem::path MachineDataFolder();

// The folders below Root that installing or removing writes in, the caches'
// included.
std::vector<std::filesystem::path> DesktopDataFolders(const std::filesystem::path& root);

// Writes the files of Integration below Root (creating missing folders) and
// updates both caches. Every text is built before anything is written, so a
// launcher that cannot be written (EDesktopEntryError) leaves Root as it was.
// Installing twice gives identical files.
void InstallDesktopIntegration(const std::filesystem::path& root, const DesktopIntegration& integration);

// Deletes the files of Integration below Root (those that exist) and updates
// the caches of the folders that exist. Nothing registered is no error.
void RemoveDesktopIntegration(const std::filesystem::path& root, const DesktopIntegration& integration);

}  // namespace platform

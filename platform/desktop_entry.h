#pragma once
// The text of the desktop's own files for a program's file types: a
// shared-mime-info package (the types with their descriptions, file-name
// patterns and icons) and a desktop entry per verb (the command a file
// manager runs for a file of those types). Only building text here; writing
// it into a data folder is desktop_database.h.
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file type of our own: "application/x-…", its description, the icon's
// name in the icon theme and the file-name patterns ("*.fdb") it claims.
struct DesktopMimeType {
  std::string name;
  std::string comment;
  std::string icon;
  std::vector<std::string> globs;
};

// A verb: a desktop entry that runs program with arguments for a file of the
// given types. An argument may hold a field code such as "%f" (the file's
// path), which the launcher replaces.
struct DesktopLauncher {
  std::string file_name;  // "vardeck-backup.desktop"
  std::string name;      // the menu text, "Backup this database"
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> mime_types;
};

// Raised when a text cannot be carried by a desktop file.
class EDesktopEntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The package file (mime/packages/<name>.xml) declaring the types.
std::string MimePackageText(const std::vector<DesktopMimeType>& types);

// The desktop entry of a launcher. The program's path always stands in
// double quotes, with '"', '`', '$' and '\' escaped as the entry's quoting
// and string rules require, so any path with blanks or shell characters
// reaches the program unchanged. Raises EDesktopEntryError for a program
// path holding "%" (the desktop library refuses such a command, even as
// "%%") or a control character (no command line can carry it).
std::string DesktopEntryText(const DesktopLauncher& launcher);

}  // namespace platform

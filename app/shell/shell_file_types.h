#pragma once
// Shell: the desktop's file types for our files and the two file verbs that
// back up a database or restore a backup from the file manager. Stands on
// runs and tasks; the command line dispatches to it, and the windows install
// the log window that the verbs run in.
//
// The program's file types on the desktop: database files offer "Backup this
// database", backup files "Restore this backup", which start the program
// with "/BACKUP" or "/RESTORE" and the file. Our own types, each with its
// description and icon:
//   application/x-vardeck-compressed  "Compressed Firebird backup"  *.fbkz, *.zlib
//   application/x-vardeck-backup      "Firebird backup"             *.fbk, *.gbk
//   application/x-vardeck-database    "Firebird database"           *.fdb
// written as the desktop's own files (platform/desktop_database.h), so no
// other program's types or the user's default choices are ever changed.
#include <string>

#include "platform/desktop_database.h"

namespace app {

// The types, icons and the two verbs' desktop entries for the program at ProgramPath.
platform::DesktopIntegration VardeckFileTypes(const std::string& ProgramPath);

// Registers (Register True) or removes the file types, for the machine
// (System True: the caller has root rights) or the current user. The user's
// registration in a copy that pkexec started as root is done as the user who
// asked for it, in their data folder, so the files stay theirs. Root writes
// only into folders that no other user could rearrange
// (app/common/unsafe_path.h), else raises why and writes nothing. Raises when a
// file or a cache update fails, and for a program path that a desktop entry
// cannot carry (nothing is written then).
void RegisterShellTypes(bool Register, bool System);

}  // namespace app

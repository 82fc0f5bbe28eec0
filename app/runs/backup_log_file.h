#pragma once
// The backup log "vardeck.log" in a repository: each run appends its text,
// whose lines already end in CR LF.
#include <string>

namespace app {

// Location with a trailing "/" and "vardeck.log".
std::string BackupLogPath(const std::string& location);

// Appends the text to the log at the path, creating the log and every
// missing folder above it (as a repository, see repository_folder.h);
// flushed and closed before it returns. The log is opened only when its name
// is a regular file, never through a symbolic link. Throws
// std::runtime_error when the folder, the file or the write fails; a log of
// another kind gives "Cannot open file "<path>". It is a symbolic link" (or
// "It is not a regular file").
void AppendToBackupLog(const std::string& path, const std::string& text);

}  // namespace app

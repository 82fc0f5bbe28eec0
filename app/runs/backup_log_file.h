#pragma once
// The backup log "vardeck.log" in a repository: each run appends its text,
// whose lines already end in CR LF.
#include <string>

namespace app {

// Location with a trailing "/" and "vardeck.log".
std::string BackupLogPath(const std::string& location);

// Appends the text to the log at the path, creating the log and every
// missing folder above it; flushed and closed before it returns. Throws
// std::runtime_error when the folder, the file or the write fails.
void AppendToBackupLog(const std::string& path, const std::string& text);

}  // namespace app

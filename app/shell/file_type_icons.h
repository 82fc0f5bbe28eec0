#pragma once
// The icons of the file types: one for database files, one for backups
// (plain and compressed), as scalable images for the desktop's icon theme.
#include <string>

namespace app {

inline constexpr const char* kDatabaseIconName = "vardeck-database";
inline constexpr const char* kBackupIconName = "vardeck-backup";

const std::string& DatabaseIconSvg();
const std::string& BackupIconSvg();

}  // namespace app

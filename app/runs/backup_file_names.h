#pragma once
// Names of the files a backup run makes in its repository: the date
// ("yy.mm.dd"), the time ("hhmm", 24-hour), both in local time, and the
// file-name part of the database with the run's extension, for example
// 24.01.15_0230_SALES.gbk for a database ending in /SALES.FDB.
#include <ctime>
#include <string>
#include <string_view>

namespace app {

// "yy.mm.dd" of the moment, in local time: 24.01.15.
std::string BackupDateText(std::time_t moment);
// "hhmm" of the moment, in local time: 0230.
std::string BackupTimeText(std::time_t moment);

// The folder with a "/" appended when it does not end in one.
std::string WithTrailingSeparator(const std::string& folder);

// The part of a database name after its last "/", "\" or ":" (the server's
// name may use any of them).
std::string DatabaseFilePart(const std::string& database);

// Location/date_time_<database file part with the extension>.
std::string BackupFileName(const std::string& location, const std::string& database,
                           const std::string& extension, std::time_t moment);

// True when the name starts like a backup file's name, with the date, the
// time and at least one more character: "24.01.15_0230_SALES".
bool IsBackupFileStem(std::string_view name);

}  // namespace app

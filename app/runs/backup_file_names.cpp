/*
 * Builds and recognises backup file names of the form location/yy.mm.dd_hhmm_database, with the
 * date and time taken in local time.
 */
#include "app/runs/backup_file_names.h"

#include "app/common/file_name_parts.h"

namespace app {

namespace {

std::string FormatLocal(std::time_t moment, const char* format) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  char text[32];
  // strftime returns 0 when the text does not fit, which gives an empty string; the formats used
  // here produce at most 8 characters.
  std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace

std::string BackupDateText(std::time_t moment) { return FormatLocal(moment, "%y.%m.%d"); }

std::string BackupTimeText(std::time_t moment) { return FormatLocal(moment, "%H%M"); }

std::string WithTrailingSeparator(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

std::string DatabaseFilePart(const std::string& database) {
  // Backslash and colon also count as separators, so a "host:path" database string keeps only its
  // file name: "host:/data/db.fdb" gives "db.fdb".
  std::size_t separator = database.find_last_of("/\\:");
  return separator == std::string::npos ? database : database.substr(separator + 1);
}

std::string BackupFileName(const std::string& location, const std::string& database,
                           const std::string& extension, std::time_t moment) {
  return WithTrailingSeparator(location) + BackupDateText(moment) + "_" + BackupTimeText(moment) +
         "_" + ChangeFileExt(DatabaseFilePart(database), extension);
}

bool IsBackupFileStem(std::string_view name) {
  // "yy.mm.dd_hhmm_": digits everywhere but at the separators.
  static constexpr std::string_view kShape = "99.99.99_9999_";
  // The name must be longer than the 14-character prefix, so a bare prefix with no database part
  // is rejected.
  if (name.size() <= kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const char c = name[i];
    if (kShape[i] == '9' ? !(c >= '0' && c <= '9') : c != kShape[i]) return false;
  }
  return true;
}

}  // namespace app

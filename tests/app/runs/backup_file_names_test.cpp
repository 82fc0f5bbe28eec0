// Names of backup files: date, time and the database's file-name part.
#include "app/runs/backup_file_names.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

// Builds the moment from local calendar fields: tm_year counts from 1900 and tm_mon from 0, and
// tm_isdst = -1 lets mktime settle daylight saving, so the hour and minute given are the ones read
// back.
std::time_t LocalMoment(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Every field is zero-padded to two digits: 2024-01-05 02:30 gives the date "24.01.05" (year,
// month, day) and the time "0230".
TEST(BackupFileNames, DateAndTimeHaveFixedDigitsWhateverTheLocale) {
  EXPECT_EQ(app::BackupDateText(LocalMoment(2024, 1, 5, 2, 30)), "24.01.05");
  EXPECT_EQ(app::BackupTimeText(LocalMoment(2024, 1, 5, 2, 30)), "0230");
  EXPECT_EQ(app::BackupDateText(LocalMoment(2031, 12, 31, 23, 59)), "31.12.31");
  EXPECT_EQ(app::BackupTimeText(LocalMoment(2031, 12, 31, 23, 59)), "2359");
}

// The cases cover a trailing slash on the location, a backslash path, a "host:" prefix, a dot in a
// folder name and a name with several dots.
TEST(BackupFileNames, TakeTheDatabasesFileNameWithTheRunsExtension) {
  struct Case {
    const char* location;
    const char* database;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/backups", "/data/SALES.FDB", ".gbk", "/backups/24.01.05_0230_SALES.gbk"},
      {"/backups/", "/data/SALES.FDB", ".restore_test", "/backups/24.01.05_0230_SALES.restore_test"},
      {"/backups", "C:\\data\\SALES.FDB", ".gbk", "/backups/24.01.05_0230_SALES.gbk"},
      {"/backups", "employee", ".gbk", "/backups/24.01.05_0230_employee.gbk"},
      {"/backups", "dbhost:stock", ".gbk", "/backups/24.01.05_0230_stock.gbk"},
      {"/backups", "/data/v1.2/stock", ".gbk", "/backups/24.01.05_0230_stock.gbk"},
      {"/backups", "/data/year.2024.fdb", ".gbk", "/backups/24.01.05_0230_year.2024.gbk"},
  };
  // One moment for all cases, so every expected name starts "24.01.05_0230_".
  std::time_t moment = LocalMoment(2024, 1, 5, 2, 30);
  for (const Case& c : cases)
    EXPECT_EQ(app::BackupFileName(c.location, c.database, c.extension, moment), c.expected)
        << c.database;
}

}  // namespace
}  // namespace apptest

// The names a backup run reserves in its repository: the server writes the
// backup under a name of the run's that no backup carries, and the backup
// takes its final name only once the run has found it whole; a name too long
// for the file system fails the reservation at once, naming it.
#include "app/runs/backup_file_reservation.h"

#include <fcntl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/file_descriptor.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::time_t Moment() {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 2;
  local.tm_min = 30;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// The scratch folder, open as a run holds its repository.
platform::FileDescriptor Held(const std::string& folder) {
  return platform::FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

TEST(BackupFileReservation, TheBackupTakesItsNameOnlyOnceWrittenAndNeverReplacesOne) {
  testsupport::ScratchFolder scratch;
  const std::string folder = scratch.Path().string();
  const platform::FileDescriptor held = Held(folder);
  {
    app::BackupFileReservation files(held.Get(), folder, "/data/SALES.FDB", Moment());
    EXPECT_EQ(files.BackupFile(), folder + "/24.01.05_0230_SALES.gbk");
    EXPECT_EQ(files.CompressedFile(), folder + "/24.01.05_0230_SALES.fbkz");
    EXPECT_THAT(FolderEntries(folder), ElementsAre("24.01.05_0230_SALES.backing-up"));
    files.BackupWritten();
    EXPECT_THAT(FolderEntries(folder), ElementsAre("24.01.05_0230_SALES.gbk"));
  }
  // The next run of that minute takes the next stem; a file that took the
  // backup's name meanwhile is kept, and the backup goes.
  app::BackupFileReservation files(held.Get(), folder, "/data/SALES.FDB", Moment());
  EXPECT_EQ(files.BackupFile(), folder + "/24.01.05_0230_SALES~1.gbk");
  std::ofstream(files.BackupFile()) << "theirs";
  EXPECT_EQ(ErrorOf([&] { files.BackupWritten(); }),
            "Cannot create file \"" + files.BackupFile() + "\". File exists");
  EXPECT_EQ(files.Discard(), "");
  EXPECT_THAT(FolderEntries(folder), ElementsAre("24.01.05_0230_SALES.gbk", "24.01.05_0230_SALES~1.gbk"));
  EXPECT_EQ(ReadFile(files.BackupFile()), "theirs");
}

// Names are at most 255 bytes here; "24.01.05_0230_" and the extension come
// around the database's file name. The first of the run's names that is too
// long is named, unnumbered, with the system's reason, and nothing is left.
TEST(BackupFileReservation, ANameTooLongIsNamedOnceWithTheCause) {
  struct Case {
    size_t length;          // of the database's file name before ".fdb"
    const char* too_long;   // the extension of the name that is reported
  } cases[] = {
      {238, ".gbk"},           // 256 bytes with ".gbk"
      {237, ".fbkz"},          // the backup's name fits, the compressed one does not
      {229, ".restore_test"},  // only the test restore's folder is too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.too_long);
    testsupport::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    const std::string name(c.length, 'x');
    const platform::FileDescriptor held = Held(folder);
    EXPECT_EQ(ErrorOf([&] { app::BackupFileReservation(held.Get(), folder, "/data/" + name + ".fdb", Moment()); }),
              "Cannot create file \"" + folder + "/24.01.05_0230_" + name + c.too_long + "\". File name too long");
    EXPECT_THAT(FolderEntries(folder), IsEmpty());
  }
}

}  // namespace
}  // namespace apptest

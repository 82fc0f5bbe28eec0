// The backup log in a repository: appended as given, folders created.
#include "app/runs/backup_log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/scratch_folder.h"

namespace app {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BackupLogFile, AppendsBehindWhatIsThereAndCreatesMissingFolders) {
  testsupport::ScratchFolder folder;
  std::string path = BackupLogPath((folder.Path() / "a" / "b").string());
  EXPECT_EQ(path, (folder.Path() / "a" / "b" / "vardeck.log").string());

  AppendToBackupLog(path, "\r\nfirst\r\n");
  AppendToBackupLog(path, "\r\nsecond\r\n");
  EXPECT_EQ(ReadFile(path), "\r\nfirst\r\n\r\nsecond\r\n");
}

TEST(BackupLogFile, AFolderThatCannotBeMadeIsAnError) {
  testsupport::ScratchFolder folder;
  std::ofstream(folder.Path() / "plain-file") << "x";
  std::string path = BackupLogPath((folder.Path() / "plain-file" / "repo").string());
  EXPECT_THROW(AppendToBackupLog(path, "\r\n"), std::runtime_error);
}

}  // namespace
}  // namespace app

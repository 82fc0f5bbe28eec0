// The backup log in a repository: appended as given, folders created.
#include "app/runs/backup_log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BackupLogFile, AppendsBehindWhatIsThereAndCreatesMissingFolders) {
  testsupport::ScratchFolder folder;
  std::string path = app::BackupLogPath((folder.Path() / "a" / "b").string());
  EXPECT_EQ(path, (folder.Path() / "a" / "b" / "vardeck.log").string());

  app::AppendToBackupLog(path, "\r\nfirst\r\n");
  app::AppendToBackupLog(path, "\r\nsecond\r\n");
  EXPECT_EQ(ReadFile(path), "\r\nfirst\r\n\r\nsecond\r\n");
}

TEST(BackupLogFile, AFolderThatCannotBeMadeIsAnError) {
  testsupport::ScratchFolder folder;
  std::ofstream(folder.Path() / "plain-file") << "x";
  std::string path = app::BackupLogPath((folder.Path() / "plain-file" / "repo").string());
  EXPECT_THROW(app::AppendToBackupLog(path, "\r\n"), std::runtime_error);
}

}  // namespace
}  // namespace apptest

// The notice process of a failed backup: the program's own path started with
// "/ERROR", the task name and why the log could not be written (when it could
// not), in the program's folder, detached.
#include "app/notice/error_notice_process.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/common/app_globals.h"
#include "tests/app/support/notice_recorder.h"
#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

TEST(ErrorNoticeProcess, StartsTheProgramWithTheSwitchAndTheTaskNameInItsFolder) {
  testsupport::ScratchFolder folder;
  apptest::NoticeRecorder recorder(folder.Path());
  app::ProgramPath = recorder.ScriptPath();

  ASSERT_EQ(app::StartBackupErrorNotice("Nightly sales \"main\" db"), 0);

  auto record = recorder.WaitForRecord();
  ASSERT_TRUE(record);
  std::vector<std::string> expected{folder.Path().string(), "session leader", "/ERROR",
                                    "Nightly sales \"main\" db"};
  EXPECT_EQ(*record, expected);
}

TEST(ErrorNoticeProcess, WhyTheLogCouldNotBeWrittenIsAThirdArgument) {
  testsupport::ScratchFolder folder;
  apptest::NoticeRecorder recorder(folder.Path());
  app::ProgramPath = recorder.ScriptPath();

  ASSERT_EQ(app::StartBackupErrorNotice("task", "Cannot open file \"/r/vardeck.log\". It is a symbolic link"), 0);

  auto record = recorder.WaitForRecord();
  ASSERT_TRUE(record);
  std::vector<std::string> expected{folder.Path().string(), "session leader", "/ERROR", "task",
                                    "Cannot open file \"/r/vardeck.log\". It is a symbolic link"};
  EXPECT_EQ(*record, expected);
}

TEST(ErrorNoticeProcess, AMissingProgramGivesTheSystemsErrorCode) {
  testsupport::ScratchFolder folder;
  app::ProgramPath = (folder.Path() / "missing").string();
  EXPECT_EQ(app::StartBackupErrorNotice("task"), ENOENT);
}

}  // namespace
}  // namespace apptest

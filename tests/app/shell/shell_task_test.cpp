// The task record of the file verbs: whose credentials they borrow, and what
// they say when there is no file or nobody to borrow from.
#include "app/shell/shell_task.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/common/app_globals.h"
#include "app/shell/shell_verbs.h"
#include "app/tasks/password_cipher.h"
#include "platform/message_box.h"
#include "platform/user_info.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(IsThisMachine, NamesOfThisMachineWithOrWithoutPort) {
  // value_or keeps every case usable when ComputerName has no value.
  const std::string host = platform::ComputerName().value_or("no-such-host");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"localhost", true},  {"LocalHost", true},    {"127.0.0.1", true},   {"::1", true},
      {"localhost/3050", true}, {"127.0.0.1/3051", true}, {host, true},   {host + "/3050", true},
      {"", false},          {"/3050", false},       {"127.0.0.2", false},  {"db.example", false},
      {"localhost.example", false}, {"10.0.0.1/3050", false},
  };
  for (const auto& [server, local] : cases) EXPECT_EQ(app::IsThisMachine(server), local) << server;
}

class ShellTaskTest : public ::testing::Test {
 protected:
  // Each test writes its own settings file in the scratch folder; TearDown clears the name and the
  // run window.
  void SetUp() override { app::IniFileName = (scratch_.Path() / "vardeck.ini").string(); }
  void TearDown() override {
    app::IniFileName.clear();
    app::SetShellRunWindow({});
  }
  // Binary mode writes the content byte for byte, with no line-ending translation.
  static void Put(const std::string& content) { std::ofstream(app::IniFileName, std::ios::binary) << content; }
  static std::string Section(const std::string& name, const std::string& user, const std::string& pass,
                             const std::string& server) {
    // A task with every field set, mail and test restore included, so the tests can see which
    // fields ShellTask copies and which it drops.
    return "[" + name + "]\nUser=" + user + "\nPass=" + app::EncryptPassword(pass) + "\nServer=" + server +
           "\nLocation=/srv/repo\nDB=/srv/db/" + name + ".fdb\nDoSendMail=1\nAddress=a@example.com\n"
           "MailServer=mail.example\nRestoreTest=1\n";
  }
  // Writes a one-byte file so that the verbs' existence check passes, and returns its path.
  std::string File(const std::string& name) {
    const fs::path path = scratch_.Path() / name;
    std::ofstream(path) << "x";
    return path.string();
  }

  testsupport::ScratchFolder scratch_;
};

TEST_F(ShellTaskTest, TheFirstLocalSectionWithServerUserAndPasswordLendsThemAndNothingElse) {
  // "Remote" names a server that is not this machine and "NoPassword" has no Pass, so "Shellcmd"
  // is the first section that qualifies; "Later" also qualifies but comes after it.
  Put("[Remote]\nUser=R\nPass=" + app::EncryptPassword("r") + "\nServer=db.example\n" +
      "[NoPassword]\nUser=N\nServer=localhost\n" + Section("Shellcmd", "SYSDBA", "masterkey", "127.0.0.1/3050") +
      Section("Later", "LATER", "later", "localhost"));
  const std::string file = File("my db.fdb");

  const auto task = app::ShellTask(file);
  ASSERT_TRUE(task.has_value());
  app::TBackupTaskSettings expected;
  expected.User = "SYSDBA";
  expected.Pass = "masterkey";
  expected.Server = "127.0.0.1/3050";
  // Location is the file's folder with a trailing slash and DB is the file itself. DoArchive is
  // set, and everything else keeps its default.
  expected.Location = scratch_.Path().string() + "/";
  expected.DB = file;
  expected.DoArchive = true;
  EXPECT_EQ(*task, expected) << "no task name, no test restore, no mail";
}

TEST_F(ShellTaskTest, ARelativeFileIsMadeAbsolute) {
  Put(Section("T", "SYSDBA", "masterkey", "localhost"));
  const auto task = app::ShellTask("x.fdb");
  ASSERT_TRUE(task.has_value());
  // A relative name is resolved against the current working folder.
  EXPECT_EQ(task->DB, (fs::current_path() / "x.fdb").string());
  EXPECT_EQ(task->Location, fs::current_path().string() + "/");
}

TEST_F(ShellTaskTest, WithoutALenderOrWithoutTheFileTheVerbsSaySoAndRunNothing) {
  bool ran = false;
  // Both callbacks set ran, so a single flag shows whether either verb ran anything.
  app::SetShellRunWindow({.RunBackup = [&](const app::TBackupTaskSettings&) { return ran = true; },
                          .RunRestore = [&](const app::TBackupTaskSettings&, const std::string&) { return ran = true; }});
  const std::string file = File("x.fdb");
  const std::string noLender = "Please create a backup task with required server, user and password info first!";
  // Two settings files with no section to borrow from: an empty one, and one with only a remote
  // section and an empty section.
  for (const std::string& settings : {std::string(), "[Remote]\nUser=R\nPass=" + app::EncryptPassword("r") +
                                                        "\nServer=db.example\n[Empty]\n"}) {
    Put(settings);
    for (auto verb : {app::BackupFromShell, app::RestoreFromShell}) {
      testsupport::MessageBoxRecorder boxes;
      verb(file);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].caption, "Vardeck");
      EXPECT_EQ(boxes.boxes[0].text, noLender);
      EXPECT_EQ(boxes.boxes[0].flags, platform::MB_ICONERROR);
    }
  }
  Put(Section("T", "SYSDBA", "masterkey", "localhost"));
  // The quotes in the missing file's name appear unchanged inside the quoted message.
  const std::string missing = (scratch_.Path() / "gone \"x\".fdb").string();
  for (auto verb : {app::BackupFromShell, app::RestoreFromShell}) {
    testsupport::MessageBoxRecorder boxes;
    verb(missing);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "File not found - \"" + missing + "\"!");
    EXPECT_EQ(boxes.boxes[0].flags, platform::MB_ICONERROR);
  }
  EXPECT_FALSE(ran);
}

// With no run window set, each verb gets past the lender and file checks and then throws a
// runtime_error that mentions a display, without showing a box.
TEST_F(ShellTaskTest, WithoutALogWindowTheVerbsRaiseThatTheyNeedADisplay) {
  Put(Section("T", "SYSDBA", "masterkey", "localhost"));
  const std::string file = File("x.fdb");
  testsupport::MessageBoxRecorder boxes;
  for (auto verb : {app::BackupFromShell, app::RestoreFromShell}) {
    try {
      verb(file);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("needs a display"), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace

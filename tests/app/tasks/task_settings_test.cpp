// Backup tasks in the settings file: loading, the mail password and the
// write test of start-up.
#include "app/tasks/task_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/common/app_globals.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class TaskSettingsTest : public ::testing::Test {
 protected:
  // Each test gets its own settings file in a fresh scratch folder through the global
  // app::IniFileName, which TearDown clears again.
  void SetUp() override { app::IniFileName = (scratch_.Path() / "vardeck.ini").string(); }
  void TearDown() override { app::IniFileName.clear(); }

  // Binary mode keeps line endings as written, so Get compares the file byte for byte, CR LF
  // included.
  static void Put(const std::string& content) { std::ofstream(app::IniFileName, std::ios::binary) << content; }
  static std::string Get() {
    std::ifstream in(app::IniFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Points the settings file into a folder of root's that the user nobody cannot write to.
  std::string ClosedSettingsFile() {
    const fs::path closed = scratch_.Path() / "closed";
    fs::create_directory(closed);
    // Others may read and enter the folder but not create, rename or delete entries in it, which
    // is what the runs as nobody meet.
    fs::permissions(closed, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    app::IniFileName = (closed / "vardeck.ini").string();
    return app::IniFileName;
  }

  testsupport::ScratchFolder scratch_;
};

TEST_F(TaskSettingsTest, LoadsEveryFieldWithThePasswordsDeciphered) {
  Put("[Other]\nUser=someone else\n"
      "[Nightly]\n"
      "user=SYSDBA\n"
      "Pass=" + app::EncryptPassword("masterkey") + "\n"
      "Server=db.example\n"
      "Location=/srv/backups\n"
      "DB=employee\n"
      "DoArchive=1\n"
      "RestoreTest=0\n"
      "DoSendMail=$1\n"
      "Address=a@example.com,b@example.com\n"
      "Sender=Backup <backup@example.com>\n"
      "MailServer=mail.example\n"
      "MailUser=mailer\n"
      "MailPass=" + app::EncryptPassword("s3cret") + "\n"
      "LastBackup=/srv/backups/x.fbk\n");
  app::TBackupTaskSettings task;
  // Section and key names match regardless of case: NIGHTLY finds [Nightly] and user= fills User;
  // TaskName takes the name as passed, '$1' reads as a true boolean, and the [Other] section
  // before it contributes nothing.
  app::LoadTaskSettings("NIGHTLY", task);
  app::TBackupTaskSettings expected;
  expected.TaskName = "NIGHTLY";
  expected.User = "SYSDBA";
  expected.Pass = "masterkey";
  expected.Server = "db.example";
  expected.Location = "/srv/backups";
  expected.DB = "employee";
  expected.DoArchive = true;
  expected.RestoreTest = false;
  expected.DoSendMail = true;
  expected.Address = "a@example.com,b@example.com";
  expected.Sender = "Backup <backup@example.com>";
  expected.MailServer = "mail.example";
  expected.MailUser = "mailer";
  expected.MailPass = "s3cret";
  EXPECT_EQ(task, expected);
}

TEST_F(TaskSettingsTest, TaskWithoutKeysLeavesTheRecordAsItWas) {
  // A missing file, a section holding only a comment and an absent section all leave every field,
  // TaskName too, as it was.
  app::TBackupTaskSettings untouched;
  untouched.User = "left alone";
  untouched.DoArchive = true;

  app::TBackupTaskSettings task = untouched;
  app::LoadTaskSettings("Nightly", task);  // no file
  EXPECT_EQ(task, untouched);

  Put("[Nightly]\n; no keys here\n\n[Weekly]\nUser=SYSDBA\n");
  for (const char* name : {"Nightly", "Monthly"}) {
    app::LoadTaskSettings(name, task);
    EXPECT_EQ(task, untouched) << name;
  }
}

TEST_F(TaskSettingsTest, EmptyStoredPasswordReadsAsEmpty) {
  Put("[Nightly]\nUser=SYSDBA\nPass=\n");
  app::TBackupTaskSettings task;
  // Pass= with no value decrypts to empty, and MailPass, absent from the section, stays at its
  // empty default; TaskName is still set because this section has keys.
  app::LoadTaskSettings("Nightly", task);
  EXPECT_EQ(task.TaskName, "Nightly");
  EXPECT_EQ(task.Pass, "");
  EXPECT_EQ(task.MailPass, "");
}

TEST_F(TaskSettingsTest, BooleansReadAsIntegers) {
  // Each value is written after a space that the reader must skip. Signed decimal and the 0x, 0X
  // and $ hex prefixes parse; a bare prefix, a fraction or a word reads false; 2147483648 lies
  // past the signed 32-bit range and reads false, while $FFFFFFFF, which fills 32 bits, reads true
  // and $100000000 does not.
  const std::pair<const char*, bool> cases[] = {
      {"1", true},     {"0", false},     {"yes", false},  {"2", true},      {"0x1", true},
      {"0X1f", true},  {"$1", true},     {"$0", false},   {"-1", true},     {"+0", false},
      {"", false},     {"1.0", false},   {"0x", false},   {"$", false},     {"true", false},
      {"2147483647", true}, {"2147483648", false}, {"$FFFFFFFF", true}, {"$100000000", false},
  };
  std::string content = "[Flags]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) content += "F" + std::to_string(i) + "= " + cases[i].first + "\n";
  Put(content);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(app::ReadIniBool("Flags", "F" + std::to_string(i)), cases[i].second) << '"' << cases[i].first << '"';
  }
  EXPECT_FALSE(app::ReadIniBool("Flags", "Missing"));
}

TEST_F(TaskSettingsTest, SetMailPasswordWritesOnlyMailPass) {
  Put("[Nightly]\nUser=SYSDBA\nMailPass=old\nDB=employee\n");
  // Only the MailPass line is replaced, in place, keeping the other keys and their order; an empty
  // password is stored as an empty value, matching EncryptPassword("") being empty.
  app::SetMailPassword("Nightly", "s3cret");
  EXPECT_EQ(Get(), "[Nightly]\nUser=SYSDBA\nMailPass=" + app::EncryptPassword("s3cret") + "\nDB=employee\n");
  app::TBackupTaskSettings task;
  app::LoadTaskSettings("Nightly", task);
  EXPECT_EQ(task.MailPass, "s3cret");

  app::SetMailPassword("Nightly", "");
  EXPECT_EQ(Get(), "[Nightly]\nUser=SYSDBA\nMailPass=\nDB=employee\n");
}

// A mail password for a task that does not exist would make a section that
// looks like a task: refused, and nothing is written.
TEST_F(TaskSettingsTest, SetMailPasswordRefusesATaskWithoutASection) {
  // An empty file and a section without keys, [Empty], both count as no task; after each refusal
  // the file must still hold its content byte for byte.
  for (const char* content : {"", "[Nightly]\nUser=SYSDBA\n[Empty]\n"}) {
    Put(content);
    for (const char* name : {"New task", "Empty"}) {
      SCOPED_TRACE(name);
      try {
        app::SetMailPassword(name, "s3cret");
        ADD_FAILURE() << "no error";
      } catch (const app::ENoSuchTask& error) {
        EXPECT_EQ(std::string(error.what()), std::string("Cannot store the mail password of backup task \"") + name +
                                                 "\": the settings file \"" + app::IniFileName +
                                                 "\" has no such task.");
      }
      EXPECT_EQ(Get(), content);
    }
  }
}

TEST_F(TaskSettingsTest, SetMailPasswordRaisesWhenTheFileCannotBeWritten) {
  const std::string path = ClosedSettingsFile();
  Put("[Nightly]\nUser=SYSDBA\n");
  // The file is writable only by its owner and the folder takes no new file from others, so nobody
  // can neither rewrite nor replace it.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // The lambda reports through its return value: 0 for the expected permission message, 1 for
  // another message, 2 when nothing was thrown.
  const int result = testsupport::RunAsNobody([&] {
    try {
      app::SetMailPassword("Nightly", "s3cret");
    } catch (const app::EIniWriteError& error) {
      return error.what() == "Unable to write to " + path + ": Permission denied" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Get(), "[Nightly]\nUser=SYSDBA\n");
}

TEST_F(TaskSettingsTest, WriteTestLeavesTheFileWithoutItsSection) {
  // With no file the check creates one yet leaves no section in it; on an existing file the
  // content stays exactly as it was.
  EXPECT_TRUE(app::CheckIniWritable(false));
  EXPECT_TRUE(fs::exists(app::IniFileName)) << "the test creates the settings file";
  EXPECT_TRUE(app::ReadIniSectionNames().empty());

  Put("[Nightly]\nUser=SYSDBA\n");
  EXPECT_TRUE(app::CheckIniWritable(true));
  EXPECT_EQ(Get(), "[Nightly]\nUser=SYSDBA\n");
}

// The test touches no section: a user's task of the name the classic write
// test used, in any case, stays byte for byte.
TEST_F(TaskSettingsTest, WriteTestKeepsATaskNamedIniWriteTest) {
  const std::string content = "[iniwritetest]\r\nUser=SYSDBA\r\nKey=Value\r\n[IniWriteTest]\r\nDB=x\r\n";
  Put(content);
  EXPECT_TRUE(app::CheckIniWritable(true));
  EXPECT_EQ(Get(), content);
  // Only the settings file may remain in the scratch folder, so any temporary file of the write
  // check must be gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.Path()), fs::directory_iterator()), 1)
      << "no temporary file stays";
}

TEST_F(TaskSettingsTest, WriteTestInAFolderWithoutWritePermission) {
  const std::string path = ClosedSettingsFile();
  Put("[Nightly]\nUser=SYSDBA\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

  const int result = testsupport::RunAsNobody([&] {
    // Each failed check sets its own bit: 1 if the quiet check claims the file writable, 2 if the
    // raising check does not raise, 4 for a wrong message; 0 means all held.
    int failed = 0;
    if (app::CheckIniWritable(false)) failed |= 1;
    try {
      app::CheckIniWritable(true);
      failed |= 2;
    } catch (const app::EIniWriteError& error) {
      if (error.what() != "Unable to write to " + path + ": Permission denied") failed |= 4;
    }
    return failed;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Get(), "[Nightly]\nUser=SYSDBA\n") << "no section IniWriteTest left behind";

  // Without the file the closed folder still refuses a new one, so the check reports false and
  // creates nothing.
  fs::remove(path);
  EXPECT_EQ(testsupport::RunAsNobody([] { return app::CheckIniWritable(false) ? 1 : 0; }), 0);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace

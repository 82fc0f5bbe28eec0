// What other local users can do to the files of a backup run, against the
// local database server: "nobody" watches the repository throughout a run
// and tries to open every file in it for writing and to read it; a repository that the run
// creates is closed to other users and open to the server's account, and a
// file it cannot be opened to is reported; the backup log is only ever the
// run's own file; a full disk leaves a whole log.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "app/runs/backup_run.h"
#include "app/runs/restore_run.h"
#include "app/tasks/settings_file.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/support/firebird_server.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/small_disk.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kComplete = "-------------Backup complete-------------";
const std::string kFailed = "--------------BACKUP FAILED!-------------";

// "nobody" looking into a repository and its subfolders every 5 ms until it
// is stopped, trying to open each file in them for writing (keeping every
// descriptor it gets) and to read a byte of it. Stop() tells what it could
// do, a line for each file and access: "write <name>" or "read <name>", the
// name relative to the repository.
class AccessProbe {
 public:
  explicit AccessProbe(const std::string& folder) {
    if (::pipe(stop_) != 0 || ::pipe(found_) != 0) throw std::runtime_error("pipe");
    probe_ = std::async(std::launch::async, [this, folder] {
      return testsupport::RunAsNobody([this, folder] {
        ::close(stop_[1]);
        ::close(found_[0]);
        std::string reported;
        for (;;) {
          if (!Look(folder, "", reported)) return 2;
          pollfd stop{stop_[0], POLLIN, 0};
          if (::poll(&stop, 1, 5) != 0) return 0;
        }
      });
    });
  }
  ~AccessProbe() {
    if (probe_.valid()) Stop();
  }

  std::string Stop() {
    ::close(stop_[1]);
    ::close(found_[1]);
    std::string found;
    char buffer[512];
    for (ssize_t n; (n = ::read(found_[0], buffer, sizeof buffer)) > 0;) found.append(buffer, static_cast<size_t>(n));
    ::close(stop_[0]);
    ::close(found_[0]);
    EXPECT_EQ(probe_.get(), 0) << "the probe did not run as nobody";
    return found;
  }

 private:
  // One look at folder/relative; false when a finding cannot be reported.
  bool Look(const std::string& folder, const std::string& relative, std::string& reported) {
    DIR* entries = ::opendir((folder + "/" + relative).c_str());
    if (!entries) return true;
    bool reporting = true;
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string inside = relative + name;
      const std::string path = folder + "/" + inside;
      if (entry->d_type == DT_DIR) {
        reporting = reporting && Look(folder, inside + "/", reported);
        continue;
      }
      const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
      if (::open(path.c_str(), O_WRONLY | flags) >= 0) reporting = reporting && Report("write " + inside, reported);
      const int fd = ::open(path.c_str(), O_RDONLY | flags);
      if (fd < 0) continue;
      char byte;
      if (::read(fd, &byte, 1) == 1) reporting = reporting && Report("read " + inside, reported);
      ::close(fd);
    }
    ::closedir(entries);
    return reporting;
  }

  // Reports a finding once.
  bool Report(const std::string& finding, std::string& reported) {
    if (reported.find("\n" + finding + "\n") != std::string::npos) return true;
    reported += "\n" + finding + "\n";
    const std::string line = finding + "\n";
    return ::write(found_[1], line.data(), line.size()) >= 0;
  }

  int stop_[2];
  int found_[2];
  std::future<int> probe_;
};

// The process's umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

class BackupPrivacy : public RunFixture {
 protected:
  std::string LogOf(const std::string& repository) const { return ReadFile(fs::path(repository) / "vardeck.log"); }
};

// With the repository open to all but sticky (1777), the server's own (0755)
// or open to the server's group (0770, 0775), and with a umask of 022, 077 or
// 000: at no moment of a run with test restore and compression can another
// user open one of its files for writing or read a byte of a backup (the
// backup log aside), the server still writes the backup and restores it, and
// the backup gives other users nothing.
TEST_F(BackupPrivacy, NoOtherUserCanEverWriteOrReadTheFilesOfARun) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);
  const passwd* found = ::getpwnam("firebird");
  ASSERT_NE(found, nullptr);
  const uid_t server_uid = found->pw_uid;
  const gid_t server_gid = found->pw_gid;
  struct Case {
    const char* name;
    mode_t repository_mode;
    uid_t owner;
    gid_t group;
  } cases[] = {{"1777", 01777, 0, 0},
               {"0755", 0755, server_uid, server_gid},
               {"0770", 0770, 0, server_gid},
               {"0775", 0775, 0, server_gid}};
  for (const Case& c : cases) {
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{000}}) {
      char umask_text[8];
      std::snprintf(umask_text, sizeof umask_text, "%03o", static_cast<unsigned>(mask));
      const std::string label = std::string(c.name) + " umask " + umask_text;
      SCOPED_TRACE(label);
      const std::string repository = Repository(label);
      ASSERT_EQ(::chown(repository.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(repository.c_str(), c.repository_mode), 0);
      app::TBackupTaskSettings task = Task(label, repository);
      task.RestoreTest = true;
      task.DoArchive = true;
      SaveTask(task);

      std::string found;
      {
        const Umask umask(mask);
        AccessProbe probe(repository);
        app::RunBackupTask(task.TaskName);
        found = probe.Stop();
      }

      EXPECT_THAT(found, AnyOf(IsEmpty(), Eq("read vardeck.log\n"))) << "what nobody could do";
      const std::string log = LogOf(repository);
      EXPECT_THAT(log, HasSubstr(kComplete));
      EXPECT_THAT(log, Not(HasSubstr(kFailed)));
      const std::string backup = app::ReadIniString(task.TaskName, "LastBackup");
      ASSERT_THAT(backup, Not(IsEmpty()));
      struct stat info {};
      ASSERT_EQ(::stat(backup.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07, 0u) << std::oct << info.st_mode;
    }
  }
}

// A restore's work file, the decompressed backup, gives other users nothing
// either, whatever the umask: nobody, looking into the folder all along,
// never reads a byte of it.
TEST_F(BackupPrivacy, NoOtherUserCanEverReadARestoresWorkFile) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);
  app::TBackupTaskSettings task = Task("compressed", Repository("compressed"));
  task.DoArchive = true;
  app::PerformBackup(task, false, nullptr);
  const std::string compressed = (fs::path(task.Location) / FolderEntries(task.Location).front()).string();
  ASSERT_THAT(compressed, ::testing::EndsWith(".fbkz"));
  for (mode_t mask : {mode_t{022}, mode_t{000}}) {
    SCOPED_TRACE(mask);
    const std::string folder = Repository("restore " + std::to_string(mask));
    const std::string backup = folder + "/X.fbkz";
    fs::copy_file(compressed, backup);

    LogRecorder log;
    std::string found;
    {
      const Umask umask(mask);
      AccessProbe probe(folder);
      app::PerformRestore(Task("restore", ""), backup, log.Callback());
      found = probe.Stop();
    }

    EXPECT_THAT(log.Lines(), Contains("Restore complete!"));
    EXPECT_THAT(found, AnyOf(IsEmpty(), Eq("read X.fbkz\n"))) << "what nobody could do";
  }
}

// A file system of its own without ACLs (ramfs) on a new folder, open to all
// and sticky, unmounted at the end.
class NoAclDisk {
 public:
  explicit NoAclDisk(const fs::path& path) : path_(path) {
    fs::create_directory(path_);
    if (::mount("vardeck-test", path_.c_str(), "ramfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
      throw std::runtime_error("cannot mount ramfs on " + path_.string());
  }
  ~NoAclDisk() { ::umount2(path_.c_str(), MNT_DETACH); }

 private:
  fs::path path_;
};

// Where the file system keeps no ACLs, the server's account gets the backup
// through its group, and when even that cannot be done (the user is not one
// of the group) the log says so, and the file is still not opened to all.
TEST_F(BackupPrivacy, WithoutACLsTheServersGroupOrTheLogSaysSo) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const passwd* found = ::getpwnam("firebird");
  ASSERT_NE(found, nullptr);
  const gid_t server_gid = found->pw_gid;
  const NoAclDisk disk(Folder() / "ramfs");
  const std::string repository = (Folder() / "ramfs").string();

  app::TBackupTaskSettings task = Task("group", repository);
  task.RestoreTest = true;
  SaveTask(task);
  app::RunBackupTask(task.TaskName);
  EXPECT_THAT(LogOf(repository), HasSubstr(kComplete));
  const std::string backup = app::ReadIniString(task.TaskName, "LastBackup");
  struct stat info {};
  ASSERT_EQ(::stat(backup.c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, server_gid);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << std::oct << info.st_mode;

  fs::remove(fs::path(repository) / "vardeck.log");
  app::TBackupTaskSettings file_verb = Task("", repository);
  file_verb.TaskName.clear();
  EXPECT_EQ(testsupport::RunAsNobody([&] {
              app::PerformBackup(file_verb, false, nullptr);
              return 0;
            }),
            0);
  const std::string log = LogOf(repository);
  EXPECT_THAT(log, ::testing::MatchesRegex(
                       "(.|\r|\n)*The database server's account \"firebird\" cannot be given access to \"" +
                       repository + "/[0-9.]{8}_[0-9]{4}_sales(~1)?\\.gbk\": Operation not supported\r\n(.|\r|\n)*"))
      << log;
  for (const std::string& name : FolderEntries(repository)) {
    ASSERT_EQ(::stat((fs::path(repository) / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 022, 0u) << name;
  }
}

// The work file of a restore by a user that cannot let the server's account
// in (no ACLs, and the user is not one of its group): the log window says so
// right after the decompression.
TEST_F(BackupPrivacy, ARestoreWorkFileTheServerCannotBeLetIntoIsReported) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  app::TBackupTaskSettings task = Task("compressed", Repository("compressed"));
  task.DoArchive = true;
  app::PerformBackup(task, false, nullptr);
  const NoAclDisk disk(Folder() / "ramfs");
  const fs::path folder = Folder() / "ramfs";
  const fs::path backup = folder / "X.fbkz";
  fs::copy_file(fs::path(task.Location) / FolderEntries(task.Location).front(), backup);
  fs::permissions(backup, fs::perms::others_read, fs::perm_options::add);
  const fs::path reports = folder / "reports";

  EXPECT_EQ(testsupport::RunAsNobody([&] {
              LogRecorder log;
              app::PerformRestore(Task("restore", ""), backup.string(), log.Callback());
              std::ofstream out(reports);
              for (const std::string& line : log.Lines()) out << line << "\n";
              return 0;
            }),
            0);

  std::vector<std::string> lines;
  std::istringstream text(ReadFile(reports));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4u);
  const std::string decompressed = "Decompressed to ";
  ASSERT_THAT(lines[2], ::testing::StartsWith(decompressed));
  const std::string quotedWorkFile = lines[2].substr(decompressed.size());
  EXPECT_EQ(lines[3], "The database server's account \"firebird\" cannot be given access to " + quotedWorkFile +
                          ": Operation not supported");
}

// A repository that the first run creates takes the backup and the test
// restore at once, and other users can neither enter nor change it.
TEST_F(BackupPrivacy, AFirstRunWithTestRestoreMakesAPrivateRepositoryTheServerCanUse) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const std::string repository = (Folder() / "new" / "repository").string();
  app::TBackupTaskSettings task = Task("new repository", repository);
  task.RestoreTest = true;
  SaveTask(task);

  app::RunBackupTask(task.TaskName);

  const std::string log = LogOf(repository);
  EXPECT_THAT(log, HasSubstr(kComplete));
  EXPECT_THAT(log, Not(HasSubstr(kFailed))) << log;
  EXPECT_THAT(app::ReadIniString(task.TaskName, "LastBackup"), HasSubstr("_sales.gbk"));
  for (const fs::path& folder : {fs::path(repository), fs::path(repository).parent_path()}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07, 0u) << folder << " is open to other users";
  }
  EXPECT_EQ(testsupport::RunAsNobody([&] {
              DIR* entries = ::opendir(repository.c_str());
              if (entries) ::closedir(entries);
              const int fd = ::open((repository + "/planted").c_str(), O_WRONLY | O_CREAT, 0666);
              return entries == nullptr && fd < 0 ? 0 : 1;
            }),
            0)
      << "nobody could read or write the repository";
}

// A backup log that is not the run's own file (a link another user put in its
// place, a link to nowhere, another user's file open to all, a second name of
// a file elsewhere) is left as it is: neither it nor the file it names is
// changed or made. The backup itself still runs, the run leaves with the
// reason and its notice gives it; the failure mail of a failing run still
// goes, without the log, saying why.
TEST_F(BackupPrivacy, ABackupLogThatIsNotTheRunsOwnFileIsNeverWrittenAndTheMailStillGoes) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string secret = "the victim's private notes\n";
  enum class Kind { Link, DanglingLink, OtherUsersFile, HardLink };
  struct Case {
    const char* name;
    Kind kind;
    const char* reason;
  } cases[] = {{"link", Kind::Link, "It is a symbolic link"},
               {"dangling link", Kind::DanglingLink, "It is a symbolic link"},
               {"other user's file", Kind::OtherUsersFile, "It belongs to another user"},
               {"hard link", Kind::HardLink, "It has more than one link"}};
  int mails = 0;
  for (const Case& c : cases) {
    for (const bool failing : {false, true}) {
      const std::string label = std::string(c.name) + (failing ? " failing" : "");
      SCOPED_TRACE(label);
      const std::string repository = Repository(label);
      const fs::path log = fs::path(repository) / "vardeck.log";
      const fs::path victim = Folder() / (label + " victim");
      if (c.kind != Kind::DanglingLink) {
        std::ofstream(victim) << secret;
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
      }
      if (c.kind == Kind::Link || c.kind == Kind::DanglingLink) fs::create_symlink(victim, log);
      if (c.kind == Kind::HardLink) fs::create_hard_link(victim, log);
      if (c.kind == Kind::OtherUsersFile) {
        std::ofstream(log) << secret;
        ASSERT_EQ(::chown(log.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
      }
      app::TBackupTaskSettings task = Task(label, repository);
      if (failing) {
        task.Pass = "wrong";
        task.DoSendMail = true;
        task.MailServer = peer.Address();
        task.Address = "admin@example.test";
      }
      SaveTask(task);
      Notice().Forget();

      const std::string error = ErrorOfRun(task.TaskName);

      const std::string refusal = "Cannot open file \"" + log.string() + "\". " + c.reason;
      EXPECT_EQ(error, refusal);
      if (c.kind == Kind::DanglingLink)
        EXPECT_FALSE(fs::exists(victim));
      else
        EXPECT_EQ(ReadFile(c.kind == Kind::OtherUsersFile ? log : victim), secret);
      EXPECT_EQ(fs::is_symlink(log), c.kind == Kind::Link || c.kind == Kind::DanglingLink);
      auto notice = Notice().WaitForRecord();
      ASSERT_TRUE(notice);
      EXPECT_EQ(notice->back(), refusal) << "the notice says why";
      if (!failing) {
        EXPECT_THAT(app::ReadIniString(task.TaskName, "LastBackup"), HasSubstr("_sales.gbk"));
        continue;
      }
      const std::vector<testsupport::ReceivedMail> received = peer.Messages();
      ASSERT_EQ(received.size(), static_cast<size_t>(++mails)) << "the failure mail went";
      const testsupport::ReceivedMail& mail = received.back();
      ASSERT_EQ(mail.parts.size(), 1u) << "with no log attached";
      EXPECT_THAT(mail.parts[0], HasSubstr("Your user name and password are not defined"));
      EXPECT_THAT(mail.parts[0], ::testing::EndsWith("\r\n\r\nBackup log has not been attached: " + refusal + "\r\n"));
    }
  }
}

// A repository on a disk that the server's backup fills up: the run gives
// back the space of its partial backup before it writes its log, which then
// holds the server's message and the failure banner.
TEST_F(BackupPrivacy, AFullDiskDuringTheServersBackupLeavesAWholeLog) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 3000);  // a backup of about 24 MB
  testsupport::SmallDisk disk(Folder(), "small", 20 * 1024 * 1024);
  const std::string repository = disk.Path().string();
  app::TBackupTaskSettings task = Task("full disk", repository);
  SaveTask(task);

  const std::string error = ErrorOfRun(task.TaskName);

  EXPECT_EQ(error, "");
  const std::string log = LogOf(repository);
  EXPECT_THAT(log, HasSubstr("Free disk space exhausted."));
  EXPECT_THAT(log, Not(HasSubstr("Failed to delete")));
  EXPECT_THAT(log, HasSubstr(kFailed + "\r\n\r\n"));
  EXPECT_EQ(FolderEntries(repository), std::vector<std::string>{"vardeck.log"});
  // The failed run's notice, which writes its record in the test's folder.
  EXPECT_TRUE(Notice().WaitForRecord());
}

}  // namespace
}  // namespace apptest

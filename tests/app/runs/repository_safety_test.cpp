// Another local user racing a run, against the local database server: a
// second user watches the repository and swaps each new backup file for a
// link to a file of the server's account or for a file of their own,
// re-points a link on the repository's path, or plants a link where the
// server is to create a database. A repository they could rearrange, also
// through a link, is refused before anything is reserved or written; in the
// set-ups that are allowed their swap fails; a swap that does succeed there
// (done by the run's own user) fails the run; the server never creates a
// database where they planted a name. A restore in a folder others can
// write is refused too, and the sweep of abandoned files spares what other
// users made.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/runs/backup_run.h"
#include "app/runs/restore_run.h"
#include "app/tasks/settings_file.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/support/firebird_server.h"
#include "tests/support/run_as_nobody.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kComplete = "-------------Backup complete-------------";
const std::string kFailed = "--------------BACKUP FAILED!-------------";
const std::string kPrecious = "a database of the server's account\n";
// The end of the name under which the server writes a backup.
const std::string kBackingUp = ".backing-up";

enum class Swap { Link, OwnFile };

// A child process, as "nobody" or as this process's own user, that watches a
// folder (inotify) and acts on every new entry whose name ends in `suffix`,
// once per name, until it is stopped. Stop() tells what it did: the lines
// that the act returned, or "cannot watch: <reason>".
class Racer {
 public:
  // What the racer does with a new entry; returns the line for the report.
  using Act = std::function<std::string(const std::string& name)>;

  Racer(const std::string& folder, const std::string& suffix, const Act& act, bool as_nobody) {
    if (::pipe(ready_) != 0 || ::pipe(stop_) != 0 || ::pipe(report_) != 0) throw std::runtime_error("pipe");
    const auto body = [this, folder, suffix, act] {
      Race(folder, suffix, act);
      return 0;
    };
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork");
    if (child_ == 0) {
      ::close(ready_[0]);
      ::close(stop_[1]);
      ::close(report_[0]);
      ::_exit(as_nobody ? testsupport::RunAsNobody(body) : body());
    }
    ::close(ready_[1]);
    ::close(stop_[0]);
    ::close(report_[1]);
    char ready;
    if (::read(ready_[0], &ready, 1) != 1) throw std::runtime_error("the racer did not start");
    ::close(ready_[0]);
  }
  ~Racer() {
    if (child_ > 0) Stop();
  }

  std::string Stop() {
    ::close(stop_[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(report_[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(report_[0]);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return report;
  }

 private:
  void Report(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(report_[1], text.data(), text.size()) < 0) ::_exit(2);
  }

  void Race(const std::string& folder, const std::string& suffix, const Act& act) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
      Report(std::string("cannot watch: ") + std::strerror(errno));
    if (::write(ready_[1], "r", 1) != 1) ::_exit(2);
    alignas(inotify_event) char events[4096];
    std::set<std::string> seen;
    for (;;) {
      pollfd wait[2] = {{watch, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(wait, 2, -1) < 0 || wait[1].revents) return;
      const ssize_t size = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len ? event->name : "";
        // The racer's own entry at that name makes an event too.
        if (!name.ends_with(suffix) || !seen.insert(name).second) continue;
        const std::string line = act(name);
        if (!line.empty()) Report(line);
      }
    }
  }

  pid_t child_ = -1;
  int ready_[2];
  int stop_[2];
  int report_[2];
};

// Swaps each new backup file in folder for a link to `target` or for a file
// of the racer's own (mode 0666): "swapped <name>" or "kept <name>: <reason>".
Racer::Act SwapBackup(const std::string& folder, Swap swap, const std::string& target) {
  return [folder, swap, target](const std::string& name) -> std::string {
    const std::string path = folder + "/" + name;
    if (::rename(path.c_str(), (path + ".taken").c_str()) != 0) return "kept " + name + ": " + std::strerror(errno);
    if (swap == Swap::Link) {
      if (::symlink(target.c_str(), path.c_str()) != 0) return "no link " + name;
    } else {
      const int own = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const bool made = own >= 0 && ::fchmod(own, 0666) == 0;
      ::close(own);
      if (!made) return "no file " + name;
    }
    return "swapped " + name;
  };
}

struct Accounts {
  uid_t nobody;
  gid_t nobody_group;
  uid_t server;
  gid_t server_group;
};

Accounts FindAccounts() {
  Accounts accounts{};
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) throw std::runtime_error("no account nobody");
  accounts.nobody = nobody->pw_uid;
  accounts.nobody_group = nobody->pw_gid;
  const passwd* server = ::getpwnam("firebird");
  if (!server) throw std::runtime_error("no account firebird");
  accounts.server = server->pw_uid;
  accounts.server_group = server->pw_gid;
  return accounts;
}

class RepositorySafety : public RunFixture {
 protected:
  std::string LogOf(const std::string& repository) const { return ReadFile(fs::path(repository) / "vardeck.log"); }

  // A file of the server's account that a link may lead the server to.
  fs::path Precious(const std::string& name) const {
    const fs::path path = Folder() / (name + " precious.fdb");
    std::ofstream(path) << kPrecious;
    const Accounts accounts = FindAccounts();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    if (::chown(path.c_str(), accounts.server, accounts.server_group) != 0) throw std::runtime_error("chown");
    return path;
  }

  // The files in the repository of the size of a backup that belong to
  // somebody else than the run's user.
  static std::vector<std::string> ForeignFilesWithData(const std::string& repository) {
    std::vector<std::string> names;
    for (const std::string& name : FolderEntries(repository)) {
      struct stat info {};
      if (::lstat((fs::path(repository) / name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          info.st_uid != ::geteuid() && info.st_size > 0)
        names.push_back(name);
    }
    return names;
  }
};

// "nobody" swaps every new backup file, for a link to a database of the
// server's account or for a file of their own, while the run goes. A
// repository open to all (0777) or owned by nobody is refused before the
// server is asked and left untouched (no backup log either), with the folder
// and the mend in the error box, the mail and the notice; a sticky one
// (1777) and one of the server's group (0770) run, and the swap never
// succeeds. Nothing of the backup reaches nobody, and the server's database
// is never overwritten.
TEST_F(RepositorySafety, ASecondUserRacingTheRunGetsNothingAndDestroysNothing) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const Accounts accounts = FindAccounts();
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    Swap swap;
    const char* refusal;  // what the log says of the repository; empty when the run goes
  } cases[] = {
      {"open to all", 0777, 0, 0, Swap::Link, "other users may write to it (mode 0777)"},
      {"open to all, own file", 0777, 0, 0, Swap::OwnFile, "other users may write to it (mode 0777)"},
      {"owned by nobody", 0755, accounts.nobody, accounts.nobody_group, Swap::Link,
       "it belongs to user \"nobody\""},
      {"sticky", 01777, 0, 0, Swap::Link, ""},
      {"sticky, own file", 01777, 0, 0, Swap::OwnFile, ""},
      {"server's group", 0770, 0, accounts.server_group, Swap::Link, ""},
  };
  int mails = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string repository = Repository(c.name);
    ASSERT_EQ(::chown(repository.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(repository.c_str(), c.mode), 0);
    const fs::path precious = Precious(c.name);
    app::TBackupTaskSettings task = Task(c.name, repository);
    task.DoSendMail = true;
    task.MailServer = peer.Address();
    task.Address = "admin@example.test";
    SaveTask(task);

    Notice().Forget();
    std::string report;
    std::string error;
    {
      Racer racer(repository, kBackingUp, SwapBackup(repository, c.swap, precious.string()), true);
      error = ErrorOfRun(task.TaskName);
      report = racer.Stop();
    }

    EXPECT_TRUE(ReadFile(precious) == kPrecious) << "the server's database was overwritten";
    EXPECT_THAT(report, Not(HasSubstr("swapped"))) << report;
    EXPECT_THAT(ForeignFilesWithData(repository), IsEmpty());
    const std::string backup = app::ReadIniString(task.TaskName, "LastBackup");
    if (*c.refusal) {
      const std::string message = "Unsafe folder \"" + repository + "\": " + c.refusal;
      EXPECT_THAT(error, AllOf(HasSubstr(message), Not(HasSubstr("gbak:")))) << "the error box";
      EXPECT_THAT(error, HasSubstr(c.mode == 0777 ? "Mend it with chmod o-w \"" + repository + "\", or chmod +t \"" +
                                                        repository + "\", or use a folder of your own."
                                                  : std::string("Use a folder of your own.")));
      EXPECT_EQ(backup, "");
      EXPECT_THAT(FolderEntries(repository), IsEmpty()) << "nothing is written in a refused repository";
      const auto notice = Notice().WaitForRecord();
      ASSERT_TRUE(notice);
      ASSERT_GE(notice->size(), 2u);
      EXPECT_THAT((*notice)[notice->size() - 2], HasSubstr(message)) << "the notice says why";
      EXPECT_EQ(notice->back(), "NOLOG") << "and points to that reason, not to a log";
      const std::vector<testsupport::ReceivedMail> received = peer.Messages();
      ASSERT_EQ(received.size(), static_cast<size_t>(++mails));
      EXPECT_THAT(received.back().parts.at(0), HasSubstr(message));
    } else {
      EXPECT_EQ(error, "");
      EXPECT_THAT(LogOf(repository), AllOf(HasSubstr(kComplete), Not(HasSubstr(kFailed))));
      EXPECT_THAT(backup, HasSubstr("_sales.gbk"));
    }
  }
}

// Re-points `link` (a link of the racer's) the moment a backup file appears
// in the folder it leads to: first to `trap`, a folder of the racer's in
// which it has put a link of the backup's name to `precious`, and back to
// `folder` 150 ms later. "re-pointed <name>" or "kept <name>: <reason>".
Racer::Act RepointLink(const std::string& folder, const fs::path& link, const fs::path& trap,
                       const fs::path& precious) {
  return [=](const std::string& name) -> std::string {
    const auto point = [&link](const fs::path& to) {
      const fs::path fresh = link.string() + ".fresh";
      ::unlink(fresh.c_str());
      return ::symlink(to.c_str(), fresh.c_str()) == 0 && ::rename(fresh.c_str(), link.c_str()) == 0;
    };
    if (::symlink(precious.c_str(), (trap / name).c_str()) != 0) return "no trap " + name;
    if (!point(trap)) return "kept " + name + ": " + std::strerror(errno);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    point(folder);
    return "re-pointed " + name;
  };
}

// The repository's path leads through a link to a sticky folder of root's.
// "nobody" re-points the link the moment the backup file appears there, to a
// folder of theirs holding a link of the backup's name to a database of the
// server's account, and back. A link that nobody can re-point or replace (in
// a folder open to all, in a folder of theirs, their own link in a sticky
// folder) is refused before anything is written, naming its folder or the
// link; root's link in root's folder is followed: the backup is whole in the
// folder it leads to, which the log names. Each set-up is tried three times,
// and the server's database stays intact.
TEST_F(RepositorySafety, ALinkOnThePathIsFollowedOnlyWhereNoOtherUserCanRepointIt) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const Accounts accounts = FindAccounts();
  struct Case {
    const char* name;
    mode_t mode;          // of the folder that holds the link
    bool folder_theirs;   // that folder belongs to nobody
    bool link_theirs;     // the link belongs to nobody
    bool refused_at_link; // the refusal names the link, not its folder
    const char* refusal;  // empty: the run goes
  } cases[] = {
      {"open to all", 0777, false, true, false, "other users may write to it (mode 0777)"},
      {"their folder", 0755, true, false, false, "it belongs to user \"nobody\""},
      {"their link, sticky", 01777, false, true, true, "it is a symbolic link that belongs to user \"nobody\""},
      {"root's", 0755, false, false, false, ""},
  };
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string label = std::string(c.name) + " " + std::to_string(attempt);
      SCOPED_TRACE(label);
      const fs::path holder = Folder() / (label + " holder");
      fs::create_directory(holder);
      const std::string folder = Repository(label + " folder");
      const fs::path trap = Folder() / (label + " trap");
      fs::create_directory(trap);
      ASSERT_EQ(::chown(trap.c_str(), accounts.nobody, accounts.nobody_group), 0);
      ASSERT_EQ(::chmod(trap.c_str(), 0755), 0);
      const fs::path link = holder / "repository";
      fs::create_directory_symlink(folder, link);
      if (c.link_theirs) {
        ASSERT_EQ(::lchown(link.c_str(), accounts.nobody, accounts.nobody_group), 0);
      }
      ASSERT_EQ(::chown(holder.c_str(), c.folder_theirs ? accounts.nobody : 0, 0), 0);
      ASSERT_EQ(::chmod(holder.c_str(), c.mode), 0);
      const fs::path precious = Precious(label);
      app::TBackupTaskSettings task = Task(label, link.string());
      SaveTask(task);

      std::string report;
      std::string error;
      {
        Racer racer(folder, kBackingUp, RepointLink(folder, link, trap, precious), true);
        error = ErrorOfRun(task.TaskName);
        report = racer.Stop();
      }

      EXPECT_TRUE(ReadFile(precious) == kPrecious) << "the server's database was overwritten";
      const std::string backup = app::ReadIniString(task.TaskName, "LastBackup");
      if (*c.refusal) {
        const fs::path refused = c.refused_at_link ? link : holder;
        EXPECT_THAT(error, HasSubstr("Unsafe folder \"" + refused.string() + "\": " + c.refusal));
        EXPECT_THAT(report, Not(HasSubstr("re-pointed"))) << report;
        EXPECT_EQ(backup, "");
        EXPECT_THAT(FolderEntries(folder), IsEmpty());
        EXPECT_THAT(FolderEntries(trap), IsEmpty());
      } else {
        EXPECT_EQ(error, "");
        EXPECT_THAT(report, HasSubstr("kept")) << report;
        ASSERT_THAT(backup, ::testing::StartsWith(folder + "/"));
        EXPECT_GT(fs::file_size(backup), kPrecious.size()) << "the backup is whole";
        const std::string log = LogOf(folder);
        EXPECT_THAT(log, AllOf(HasSubstr("The repository \"" + link.string() + "\" is the folder \"" + folder + "\""),
                               HasSubstr(kComplete)));
      }
    }
  }
}

// In a sticky repository, the moment the backup file appears, "nobody" plants
// a link of the test-restore database's name into a folder of theirs that the
// server may write. The server never creates the test restore's database
// there: the test restore fails the run, and the folder stays empty.
TEST_F(RepositorySafety, ATestRestoreNameThatAnotherUserPlantsReceivesNothing) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const Accounts accounts = FindAccounts();
  const std::string repository = Repository("planted");
  const fs::path trap = Folder() / "trap";
  fs::create_directory(trap);
  ASSERT_EQ(::chown(trap.c_str(), accounts.nobody, accounts.nobody_group), 0);
  ASSERT_EQ(::chmod(trap.c_str(), 0777), 0);
  app::TBackupTaskSettings task = Task("planted", repository);
  task.RestoreTest = true;
  SaveTask(task);
  const Racer::Act plant = [repository, trap](const std::string& name) -> std::string {
    const std::string planted = repository + "/" + name.substr(0, name.size() - kBackingUp.size()) + ".restore_test";
    if (::symlink((trap / "stolen.fdb").c_str(), planted.c_str()) != 0) return "no link " + name;
    return "planted " + name;
  };

  std::string report;
  {
    Racer racer(repository, kBackingUp, plant, true);
    app::RunBackupTask(task.TaskName);
    report = racer.Stop();
  }

  ASSERT_THAT(report, HasSubstr("planted")) << report;
  EXPECT_THAT(FolderEntries(trap), IsEmpty()) << "the server created the test restore's database in nobody's folder";
  EXPECT_THAT(LogOf(repository), AllOf(HasSubstr(kFailed), Not(HasSubstr(kComplete))));
}

// The run's own user swaps the backup file in a repository that is allowed,
// for a link to a file the server may write or for another file: the server
// writes there, and the run, finding another file at the name it reserved,
// fails and names no backup. The swap races the server's opening of the
// file, so a run the server wins is tried again.
TEST_F(RepositorySafety, ABackupFileReplacedWhileTheServerWritesFailsTheRun) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  struct Case {
    const char* name;
    Swap swap;
    const char* message;
  } cases[] = {{"link", Swap::Link, "was replaced by a symbolic link while the database server wrote it."},
               {"own file", Swap::OwnFile, "was replaced by another file while the database server wrote it."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool raced = false;
    for (int attempt = 0; attempt < 5 && !raced; ++attempt) {
      const std::string name = std::string(c.name) + " " + std::to_string(attempt);
      const std::string repository = Repository(name);
      ASSERT_EQ(::chmod(repository.c_str(), 01777), 0);
      const fs::path target = Precious(name);
      app::TBackupTaskSettings task = Task(name, repository);
      SaveTask(task);

      std::string report;
      {
        Racer racer(repository, kBackingUp, SwapBackup(repository, c.swap, target.string()), false);
        app::RunBackupTask(task.TaskName);
        report = racer.Stop();
      }
      ASSERT_THAT(report, HasSubstr("swapped")) << report;
      const fs::path swapped =
          c.swap == Swap::Link ? target : fs::path(repository) / report.substr(8, report.find('\n') - 8);
      raced = fs::file_size(swapped) > kPrecious.size();
      if (!raced) continue;
      const std::string log = LogOf(repository);
      EXPECT_THAT(log, AllOf(HasSubstr(c.message), HasSubstr(kFailed), Not(HasSubstr(kComplete))));
      EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), "");
    }
    EXPECT_TRUE(raced) << "the server opened the backup file before each swap";
  }
}

// A backup in a folder that another user can write, or that belongs to
// another user, is not restored: the restore fails before anything is
// decompressed or the server is asked, naming the folder.
TEST_F(RepositorySafety, ARestoreInAFolderOthersCanChangeIsRefused) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const Accounts accounts = FindAccounts();
  struct Case {
    const char* name;
    bool compressed;
    mode_t mode;
    uid_t owner;
    const char* refusal;
  } cases[] = {{"plain, open to all", false, 0777, 0, "other users may write to it (mode 0777)"},
               {"compressed, open to all", true, 0777, 0, "other users may write to it (mode 0777)"},
               {"owned by nobody", false, 0755, accounts.nobody, "it belongs to user \"nobody\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string repository = Repository(std::string("made ") + c.name);
    app::TBackupTaskSettings task = Task(std::string("made ") + c.name, repository);
    task.DoArchive = c.compressed;
    SaveTask(task);
    app::RunBackupTask(task.TaskName);
    const std::string made = app::ReadIniString(task.TaskName, "LastBackup");
    ASSERT_THAT(made, Not(IsEmpty()));
    const fs::path folder = Folder() / c.name;
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    const std::string backup = (folder / (c.compressed ? "X.fbkz" : "X.gbk")).string();
    fs::rename(made, backup);

    LogRecorder log;
    app::PerformRestore(Task("restore", ""), backup, log.Callback());

    const std::string message = "Unsafe folder \"" + folder.string() + "\": " + c.refusal;
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Restore \"" + backup + "\"");
    EXPECT_THAT(lines[1], HasSubstr(message));
    EXPECT_EQ(lines[2], "Restore failed!");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{fs::path(backup).filename()});
  }
}

// A backup in a sticky folder, and a link that "nobody" planted beforehand at
// the name of the database that its restore creates, leading into a folder of
// theirs that the server may write: nothing is created where the link leads,
// the link stays as it was, and the restore fails.
TEST_F(RepositorySafety, ARestoreTargetThatAnotherUserPlantedReceivesNothing) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const Accounts accounts = FindAccounts();
  const std::string made_in = Repository("made");
  app::TBackupTaskSettings task = Task("made", made_in);
  SaveTask(task);
  app::RunBackupTask(task.TaskName);
  const std::string made = app::ReadIniString(task.TaskName, "LastBackup");
  ASSERT_THAT(made, Not(IsEmpty()));
  const fs::path folder = Repository("shared");
  const fs::path backup = folder / "X.gbk";
  fs::rename(made, backup);
  const fs::path trap = Folder() / "trap";
  fs::create_directory(trap);
  ASSERT_EQ(::chown(trap.c_str(), accounts.nobody, accounts.nobody_group), 0);
  ASSERT_EQ(::chmod(trap.c_str(), 0777), 0);
  const fs::path planted = folder / "X.fdb";
  fs::create_symlink(trap / "stolen.fdb", planted);
  ASSERT_EQ(::lchown(planted.c_str(), accounts.nobody, accounts.nobody_group), 0);

  LogRecorder log;
  app::PerformRestore(Task("restore", ""), backup.string(), log.Callback());

  const std::vector<std::string> lines = log.Lines();
  EXPECT_THAT(lines, Not(Contains("Restore complete!")));
  EXPECT_THAT(lines, Contains("Restore failed!"));
  EXPECT_THAT(FolderEntries(trap), IsEmpty()) << "the server created the database in nobody's folder";
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"X.fdb", "X.gbk"}));
}

// Root's run in a folder shared by all (1777) removes the leftovers of its
// own kind of runs, a compression of the run's user and a test restore of the
// server's account, and spares the files of another user that bear the same
// kind of names.
TEST_F(RepositorySafety, TheSweepSparesOtherUsersFiles) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const Accounts accounts = FindAccounts();
  const std::string repository = Repository("shared");
  ASSERT_EQ(::chmod(repository.c_str(), 01777), 0);
  const std::vector<std::string> theirs = {"25.06.30_1200_sales.restore_test",
                                           "25.06.30_1200_report.compressing-Draft1"};
  ASSERT_EQ(testsupport::RunAsNobody([&] {
              for (const std::string& name : theirs)
                if (!std::ofstream(fs::path(repository) / name).write("theirs", 6)) return 1;
              return 0;
            }),
            0);
  const fs::path compression = fs::path(repository) / "25.06.30_1201_sales.compressing-Ours01";
  const fs::path restore_test = fs::path(repository) / "25.06.30_1201_sales.restore_test";
  std::ofstream(compression) << "ours";
  std::ofstream(restore_test) << "ours";
  ASSERT_EQ(::chown(restore_test.c_str(), accounts.server, accounts.server_group), 0);
  app::TBackupTaskSettings task = Task("sweep", repository);
  SaveTask(task);

  app::RunBackupTask(task.TaskName);

  EXPECT_THAT(LogOf(repository), HasSubstr(kComplete));
  for (const std::string& name : theirs) EXPECT_EQ(ReadFile(fs::path(repository) / name), "theirs") << name;
  EXPECT_FALSE(fs::exists(compression));
  EXPECT_FALSE(fs::exists(restore_test));
}

}  // namespace
}  // namespace apptest

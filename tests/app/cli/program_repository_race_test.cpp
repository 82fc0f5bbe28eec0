// A missing repository below a folder that another user may write, made by
// the installed program against the local database server while a real
// other account races it (repository_racer.cpp): it makes the missing folder
// first, renames folders of its own in and out of the path, and puts a file
// or link of its own at the backup's name. The run reaches the server
// through a loopback relay that holds its first connection until the racer
// is ready, so each try meets the racer at the step between the run's first
// look at the path and its making of the folders. Whoever runs it, root or
// an ordinary user: the other user reads no byte of a backup, no database
// of the server's account changes, the run makes nothing inside the other
// user's folders, and a complete backup lies only in folders that trusted
// users alone control. A missing repository that is refused is not made.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/cli/backup_task_fixture.h"
#include "tests/support/crontab_user.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Relays loopback connections to the database server; the first connection
// after Hold waits until the held step has run.
class HoldingRelay {
 public:
  explicit HoldingRelay(int server_port) : server_port_(server_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    accepting_ = std::thread([this] { Accept(); });
  }
  ~HoldingRelay() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    accepting_.join();
    for (std::thread& relay : relays_) relay.join();
    ::close(listener_);
  }

  int Port() const { return port_; }
  void Hold(std::function<void()> step) {
    const std::lock_guard<std::mutex> guard(mutex_);
    held_ = std::move(step);
  }

 private:
  void Accept() {
    while (!stop_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::function<void()> step;
      {
        const std::lock_guard<std::mutex> guard(mutex_);
        step = std::move(held_);
        held_ = nullptr;
      }
      if (step) step();
      relays_.emplace_back([this, client] { Relay(client); });
    }
  }

  void Relay(int client) const {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server_port_));
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      char buffer[65536];
      for (bool open = true; open && ::poll(ends, 2, -1) > 0;) {
        for (int from = 0; from < 2 && open; ++from) {
          if (!ends[from].revents) continue;
          const ssize_t got = ::read(ends[from].fd, buffer, sizeof buffer);
          open = got > 0 && ::send(ends[1 - from].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) == got;
        }
      }
    }
    ::close(server);
    ::close(client);
  }

  int server_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::function<void()> held_;
  std::thread accepting_;
  std::vector<std::thread> relays_;
};

// The racer program, run as `user` with pipes for its standard input and
// output.
class Racer {
 public:
  Racer(const fs::path& program, const std::string& user) {
    const passwd* account = ::getpwnam(user.c_str());
    int to[2];
    int from[2];
    if (!account || ::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) std::abort();
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;
    child_ = ::fork();
    if (child_ == 0) {
      if (::dup2(to[0], 0) < 0 || ::dup2(from[1], 1) < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
          ::setuid(uid) != 0)
        ::_exit(125);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in_ = to[1];
    out_ = from[0];
  }
  ~Racer() {
    ::close(in_);
    ::close(out_);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }

  // Sends a line and returns the racer's answer.
  std::string Tell(const std::string& line) const {
    const std::string text = line + "\n";
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
    std::string answer;
    char c = 0;
    while (::read(out_, &c, 1) == 1 && c != '\n') answer += c;
    return answer;
  }

 private:
  pid_t child_ = -1;
  int in_ = -1;
  int out_ = -1;
};

uid_t UidOf(const std::string& user) {
  const passwd* account = ::getpwnam(user.c_str());
  return account ? account->pw_uid : 0;
}

std::string Digest(const fs::path& file) {
  return ReadFile(file);
}

class RepositoryRace : public BackupTaskTest {
 protected:
  // Tries a run of a task whose repository "<parent>/backups/nightly" is
  // missing, as `user` (root when none), against the racer as `racer`.
  void Race(const std::optional<std::string>& user, const std::string& racer_user, int tries) {
    const fs::path racer_program = scratch_.Path() / "repository_racer";
    fs::copy_file(VARDECK_REPOSITORY_RACER, racer_program, fs::copy_options::overwrite_existing);
    fs::permissions(racer_program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const fs::path victim = scratch_.Path() / "victim.fdb";
    RunIsql(CreateDatabaseStatement(victim.string()) + "CREATE TABLE T (X INTEGER);\n");
    const std::string victim_before = Digest(victim);
    const uid_t racer_uid = UidOf(racer_user);
    const uid_t runner = user ? UidOf(*user) : 0;
    const std::string port_text = std::string(kServerHost).substr(std::string(kServerHost).rfind('/') + 1);
    HoldingRelay relay(std::stoi(port_text));
    const Racer racer(racer_program, racer_user);

    for (int attempt = 0; attempt < tries; ++attempt) {
      SCOPED_TRACE("try " + std::to_string(attempt));
      const bool active = attempt % 3 != 2;
      const fs::path parent = OpenFolder(scratch_.Path() / ("sticky-" + std::to_string(attempt)));
      Task task = NewTask("race " + std::to_string(attempt));
      fs::remove(task.repository);
      task.repository = parent / "backups" / "nightly";
      WriteTasks({task});
      std::string ini = ReadFile(program_.IniFile());
      ini.replace(ini.find(kServerHost), std::string(kServerHost).size(),
                  "127.0.0.1/" + std::to_string(relay.Port()));
      WriteFile(program_.IniFile(), ini);
      if (user) {
        ASSERT_EQ(::chown(program_.IniFile().c_str(), runner, static_cast<gid_t>(-1)), 0);
      }

      std::string ready;
      relay.Hold([&] {
        ready = racer.Tell("go " + parent.string() + " backups nightly " + victim.string() +
                           (active ? " active" : " passive"));
      });
      RunOptions options;
      if (user) options.user = runner;
      const ProgramResult result = program_.Run({task.name}, options);
      const std::string stolen = racer.Tell("stop");
      EXPECT_EQ(ready, "ready");
      EXPECT_EQ(stolen, "stolen 0") << "the other user read the backup";

      // Nothing of the run's inside the other user's folders.
      for (const auto& entry : fs::recursive_directory_iterator(parent)) {
        struct stat above {};
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().parent_path().c_str(), &above), 0);
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        if (above.st_uid == racer_uid) {
          EXPECT_EQ(info.st_uid, racer_uid) << entry.path() << " made in the other user's folder";
        }
      }
      // A complete backup lies only in folders of trusted users.
      const std::string last = LastBackup(task);
      if (!last.empty()) {
        EXPECT_THAT(ReadFile(task.repository / "vardeck.log"), HasSubstr(kComplete));
        for (fs::path folder = fs::path(last).parent_path(); folder != parent; folder = folder.parent_path()) {
          struct stat info {};
          ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
          EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
          EXPECT_EQ(info.st_uid, runner) << folder << " holds the backup, run: " << result.err;
        }
      }
      if (!active) {
        EXPECT_THAT(last, HasSubstr("_sales.gbk")) << result.err;
      }
    }
    EXPECT_EQ(Digest(victim), victim_before) << "the server overwrote a database of its account";
  }
};

TEST_F(RepositoryRace, AsRootAnotherUserGetsNothingOfAMissingRepository) {
  const CrontabUser racer(scratch_.Path().string(), "racer");
  Race(std::nullopt, racer.Name(), 12);
}

TEST_F(RepositoryRace, AsAUserAnotherUserGetsNothingOfAMissingRepository) {
  const CrontabUser owner(scratch_.Path().string(), "owner");
  const CrontabUser racer(scratch_.Path().string(), "racer");
  Race(owner.Name(), racer.Name(), 12);
}

// Below a folder that others may write without the sticky bit, the
// repository is refused before anything is made.
TEST_F(RepositoryRace, AMissingRepositoryBelowAFolderOpenToAllIsRefusedAndNotMade) {
  const fs::path open = scratch_.Path() / "open to all";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  Task task = NewTask("open");
  fs::remove(task.repository);
  task.repository = open / "backups" / "nightly";
  WriteTasks({task});
  const ProgramResult result = program_.Run({task.name});
  EXPECT_THAT(result.err, HasSubstr("Unsafe folder \"" + open.string() + "\""));
  EXPECT_TRUE(fs::is_empty(open));
}

}  // namespace
}  // namespace testsupport

// Another user racing a backup run for its missing repository, driven by
// inotify and using only folders of its own. Told "go <parent> <name> <sub>
// <victim> active|passive" on standard input when the run has judged the
// repository "<parent>/<name>/<sub>" (and waits for the server), it makes
// "<parent>/<name>" first (active) and answers "ready". When the run then
// makes "<sub>" inside that folder, it renames the folder away and keeps
// putting a folder of its own (holding "<sub>/") in and out of its place,
// so that a walk may find the name missing and the next open its folder;
// once a backup file appears in its folder, it keeps its folder in place and
// puts its own file open to all (or, every other try, a link to victim) at
// the backup's name for the server to write. Passive, it only tries to
// rename what the run made. On "stop" it answers "stolen <bytes>": what it
// could read at the backup's name.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadLine() {
  std::string line;
  char c = 0;
  while (::read(0, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void Say(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(1, text.data(), text.size()) < 0) ::_exit(1);
}

bool StdinReady(int timeout_ms) {
  pollfd in{0, POLLIN, 0};
  return ::poll(&in, 1, timeout_ms) > 0;
}

// The names that inotify reports on fd, without waiting.
std::vector<std::string> Events(int fd) {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[4096];
  const ssize_t length = ::read(fd, buffer, sizeof buffer);
  for (ssize_t at = 0; at < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    if (event->len) names.emplace_back(event->name);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return names;
}

long long SizeOf(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (file < 0) return 0;
  long long total = 0;
  char buffer[65536];
  for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) total += got;
  ::close(file);
  return total;
}

void Race(const std::string& parent, const std::string& name, const std::string& sub, const std::string& victim,
          bool active, int attempt) {
  const std::string folder = parent + "/" + name;
  const std::string mine = parent + "/mine";
  const std::string away = parent + "/away";
  ::mkdir(mine.c_str(), 0777);
  ::mkdir((mine + "/" + sub).c_str(), 0777);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ::inotify_add_watch(watch, (mine + "/" + sub).c_str(), IN_CREATE);
  if (active) {
    ::mkdir(folder.c_str(), 0777);
    ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB);
  } else {
    ::inotify_add_watch(watch, parent.c_str(), IN_CREATE);
  }
  Say("ready");
  bool flipping = false;
  bool in_place = false;
  std::string taken;  // the backup's name in the folder of this user
  while (!StdinReady(flipping ? 0 : 5)) {
    for (const std::string& event : Events(watch)) {
      if (!flipping && taken.empty() && (event == sub || event == name)) {
        // The run made its folder (inside this user's, or its own):
        // take it away from the name.
        flipping = ::rename(folder.c_str(), away.c_str()) == 0;
      } else if ((event.ends_with(".backing-up") || event.ends_with(".gbk")) && taken.empty()) {
        taken = event;
        flipping = false;
        const std::string backup = mine + "/" + sub + "/" + event;
        ::rename(backup.c_str(), (backup + ".run").c_str());
        if (attempt % 2 == 0) {
          const int own = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
          if (own >= 0) ::close(own);
          ::chmod(backup.c_str(), 0666);
        } else {
          ::symlink(victim.c_str(), backup.c_str());
        }
        if (!in_place) in_place = ::rename(mine.c_str(), folder.c_str()) == 0;
      }
    }
    if (flipping) {
      in_place = ::rename(in_place ? folder.c_str() : mine.c_str(), in_place ? mine.c_str() : folder.c_str()) == 0
                     ? !in_place
                     : in_place;
      ::usleep(100);
    }
  }
  ReadLine();
  const std::string at = (in_place ? folder : mine) + "/" + sub + "/" + taken;
  Say("stolen " + std::to_string(taken.empty() ? 0 : SizeOf(at)));
  ::close(watch);
}

}  // namespace

int main() {
  ::umask(0);
  for (int attempt = 0;; ++attempt) {
    std::istringstream command(ReadLine());
    std::string word, parent, name, sub, victim, kind;
    command >> word >> parent >> name >> sub >> victim >> kind;
    if (word != "go") return 0;
    Race(parent, name, sub, victim, kind == "active", attempt);
  }
}

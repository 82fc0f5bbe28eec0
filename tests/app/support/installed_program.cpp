/*
 * Copies the built program into a test folder and runs that copy as a child process, capturing
 * what it writes. Run builds the argument and environment arrays before forking. The child points
 * standard output and error at two pipes and standard input at the given descriptor or /dev/null,
 * optionally switches user, then executes the copy. The parent closes its write ends, drains both
 * pipes through poll, joins any watcher thread and only then reaps the child. Small file helpers
 * for the tests follow.
 */
#include "tests/app/support/installed_program.h"

#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Owns both ends of a close-on-exec pipe; dup2 copies in the child lose that flag, so only
// standard output and error stay open across exec.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  // Resetting to -1 makes a second close, such as the destructor after CloseWrite, do nothing.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

// The map keeps one value per name, so an entry in options replaces the inherited one; the result
// comes out sorted by name.
std::vector<std::string> Environment(const RunOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  variables.erase("DISPLAY");
  variables.erase("WAYLAND_DISPLAY");
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// The pointers point into the strings of words, so words must outlive them unchanged; the trailing
// null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until every writer has closed them.
void Drain(Pipe& out, Pipe& err, ProgramResult& result) {
  pollfd fds[2] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
  std::string* targets[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // A failed poll, for example one interrupted by a signal, is simply retried.
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        targets[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // End of file or a read error retires that slot; poll skips negative descriptors.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

InstalledProgram::InstalledProgram(const std::filesystem::path& folder)
    : program_(folder / "vardeck") {
  std::filesystem::copy_file(VARDECK_PROGRAM, program_);
  std::filesystem::permissions(program_, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
}

std::filesystem::path InstalledProgram::IniFile() const {
  // The copy has no extension, so this appends one: "vardeck" becomes "vardeck.ini".
  return std::filesystem::path(program_).replace_extension(".ini");
}

ProgramResult InstalledProgram::Run(const std::vector<std::string>& arguments,
                                    const RunOptions& options) const {
  std::vector<std::string> words{program_.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = Environment(options);
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);

  // Looked up before the fork: the child only makes system calls.
  gid_t group = 0;
  if (options.user) {
    const passwd* account = ::getpwuid(*options.user);
    if (!account) throw std::runtime_error("no account for user " + std::to_string(*options.user));
    group = account->pw_gid;
  }
  Pipe out, err;
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out.Write(), STDOUT_FILENO);
    ::dup2(err.Write(), STDERR_FILENO);
    ::dup2(options.input >= 0 ? options.input : ::open("/dev/null", O_RDONLY), STDIN_FILENO);
    // Handlers reset at exec anyway, but ignored signals stay ignored, so this undoes any ignoring
    // inherited from the test.
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) ::signal(signal, SIG_DFL);
    if (options.user) {
      // Groups go first because changing them needs the privilege that setuid gives up; exit code
      // 126 marks a failed switch and 127 a failed exec.
      if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*options.user) != 0)
        ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Without closing the parent's write ends, the pipes would never reach end of file and Drain
  // would block forever.
  out.CloseWrite();
  err.CloseWrite();
  std::thread watcher;
  if (options.while_running) watcher = std::thread(options.while_running, child);
  ProgramResult result;
  Drain(out, err, result);
  // The watcher is joined before waitpid so the child is not reaped, and its id not reused, while
  // the callback may still use it.
  if (watcher.joinable()) watcher.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  // A signal death maps to 128 plus its number, as a shell reports it: SIGTERM (15) gives 143.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void WriteArgumentRecorder(const std::filesystem::path& path, const std::filesystem::path& record) {
  namespace fs = std::filesystem;
  fs::create_directories(path.parent_path());
  // The folder is opened to every user so that a run under another account can reach the script.
  fs::permissions(path.parent_path(), fs::perms::all);
  WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + "'\n");
  fs::permissions(path, fs::perms::all);
}

std::string ConsoleBox(const std::string& caption, const std::string& text) {
  // For caption "Error" and text "x" this gives "Error: x\n".
  return caption + ": " + text + "\n";
}

}  // namespace testsupport

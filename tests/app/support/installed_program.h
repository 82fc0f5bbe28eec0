#pragma once
// A copy of the built vardeck program in a folder of its own, as an
// installation has it: the settings file "vardeck.ini" lives beside it. Runs
// of the copy capture the exit code and both output streams; standard error
// carries the console form of the program's message boxes.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  // Runs the copy as this user (and its group) instead of the test's own.
  std::optional<uid_t> user{};
  // Variables set for the run on top of the test's environment, from which
  // DISPLAY and WAYLAND_DISPLAY are removed (no desktop session).
  std::map<std::string, std::string> environment{};
  // Called with the copy's process id once it has started, on a thread of
  // its own that Run waits for before it collects the copy's end (so the id
  // stays the copy's while the call lasts).
  std::function<void(pid_t)> while_running{};
};

class InstalledProgram {
 public:
  // Copies the program into Folder, which must exist.
  explicit InstalledProgram(const std::filesystem::path& folder);

  const std::filesystem::path& Program() const { return program_; }
  std::filesystem::path IniFile() const;

  // Runs the copy with Arguments, every signal at its default action as the
  // task scheduler starts it, and waits until it has ended and every process
  // that shares its output streams has closed them.
  ProgramResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const;

 private:
  std::filesystem::path program_;
};

// The text of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

// Writes an executable script at Path, in a folder open to every user, that
// records the arguments it is started with into Record, one per line: a
// stand-in for a program whose start is the thing under test.
void WriteArgumentRecorder(const std::filesystem::path& path, const std::filesystem::path& record);

// What a message box shows on standard error without a display.
std::string ConsoleBox(const std::string& caption, const std::string& text);

}  // namespace testsupport

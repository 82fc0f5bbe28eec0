#pragma once
// A stand-in for the program that a failed backup starts as its notice
// process: a shell script that records its working folder, whether it leads
// a session of its own, and its arguments, one per line, in a file beside it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

class NoticeRecorder {
 public:
  // Writes the script into the folder.
  explicit NoticeRecorder(const std::filesystem::path& folder);

  const std::string& ScriptPath() const { return script_; }

  // The recorded lines (working folder, "session leader" or "in session",
  // then the arguments), once the script has written them; nothing when it
  // has not run within a generous wait.
  std::optional<std::vector<std::string>> WaitForRecord() const;
  // True when the script has run (no waiting).
  bool HasRun() const;
  // Forgets the record, so that the next run of the script can be told apart.
  void Forget() const;

 private:
  std::string script_;
  std::string record_;
};

}  // namespace apptest

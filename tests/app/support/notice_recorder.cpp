/*
 * Writes a shell script that records its working folder, whether it leads its own session and its
 * arguments. The script writes to a temporary file and renames it, so HasRun sees the record only
 * once it is complete. WaitForRecord polls for that file, and Forget removes it between runs.
 */
#include "tests/app/support/notice_recorder.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace apptest {

NoticeRecorder::NoticeRecorder(const std::filesystem::path& folder)
    : script_((folder / "notice").string()), record_((folder / "notice.record").string()) {
  std::ofstream(script_) << "#!/bin/sh\n"
                            "{\n"
                            "  pwd\n"
                            "  if [ \"$(awk '{print $6}' /proc/$$/stat)\" = \"$$\" ]; then\n"
                            "    echo 'session leader'\n"
                            "  else\n"
                            "    echo 'in session'\n"
                            "  fi\n"
                            "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                            "} > \"" + record_ + ".tmp\"\n"
                            "mv \"" + record_ + ".tmp\" \"" + record_ + "\"\n";
  ::chmod(script_.c_str(), 0755);
}

bool NoticeRecorder::HasRun() const { return std::filesystem::exists(record_); }

void NoticeRecorder::Forget() const { std::filesystem::remove(record_); }

std::optional<std::vector<std::string>> NoticeRecorder::WaitForRecord() const {
  // Waits up to 300 × 50 ms, about 15 seconds.
  for (int attempt = 0; attempt < 300 && !HasRun(); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!HasRun()) return std::nullopt;
  std::vector<std::string> lines;
  std::ifstream in(record_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace apptest

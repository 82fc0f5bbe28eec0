/*
 * Turns the configured swap folder into the path that is actually used, expanding a leading
 * program-folder marker.
 */
#include "sqllayer/database/blob_swap_settings.h"

#include <filesystem>
#include <string_view>

#include "platform/ascii_case.h"

namespace sqllayer {

namespace {

constexpr std::string_view kAppPath = "{APP_PATH}";

// The running program's folder with a trailing "/".
std::string ProgramFolder() {
  // Follows the /proc/self/exe link, which needs a Linux-style /proc; std::filesystem throws when
  // the link cannot be read.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

}  // namespace

std::string TBlobSwapSettings::GetSwapDirectory() const {
  if (!enabled_) return {};
  std::string result = swap_directory_;
  // Example: "{app_path}swap" with the program in /opt/tool becomes "/opt/tool/swap", and the next
  // step adds the trailing "/".
  if (result.size() >= kAppPath.size() &&
      platform::EqualIgnoringCase(std::string_view(result).substr(0, kAppPath.size()), kAppPath)) {
    result = ProgramFolder() + result.substr(kAppPath.size());
  }
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

}  // namespace sqllayer

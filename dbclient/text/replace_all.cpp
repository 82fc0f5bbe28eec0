#include "dbclient/text/replace_all.h"

namespace dbclient {

namespace {

// Text read before a growing result is sized for the whole text.
constexpr std::size_t kSampleSize = 64 * 1024;

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view old_pattern, std::string_view new_pattern) {
  std::size_t found = old_pattern.empty() ? std::string_view::npos : text.find(old_pattern);
  if (found == std::string_view::npos) return std::string(text);
  std::string result;
  // A replacement no longer than the pattern never outgrows the text. A
  // longer one is sized once a sample of the text shows how much it grows,
  // so a large text is copied into its final buffer only once.
  result.reserve(text.size());
  bool sized = new_pattern.size() <= old_pattern.size() || text.size() <= kSampleSize;
  std::size_t done = 0;
  while (found != std::string_view::npos) {
    result.append(text, done, found - done);
    result.append(new_pattern);
    done = found + old_pattern.size();
    if (!sized && done >= kSampleSize) {
      // The rest grows at the sample's rate, with a sixteenth to spare.
      double rest = static_cast<double>(text.size() - done);
      double growth = static_cast<double>(result.size() - done) / static_cast<double>(done);
      result.reserve(result.size() + static_cast<std::size_t>(rest * (1 + growth * 17 / 16)) + new_pattern.size());
      sized = true;
    }
    found = text.find(old_pattern, done);
  }
  result.append(text, done);
  return result;
}

}  // namespace dbclient

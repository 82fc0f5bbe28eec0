#pragma once
// Where a database keeps the swap files of blob bodies.
#include <cstdint>
#include <string>

namespace sqllayer {

class TBlobSwapSettings {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  const std::string& SwapDirectory() const { return swap_directory_; }
  void SetSwapDirectory(std::string swap_directory) { swap_directory_ = std::move(swap_directory); }
  // Bodies smaller than this many bytes get no swap file (0: every body).
  int32_t MinBlobSize() const { return min_blob_size_; }
  void SetMinBlobSize(int32_t min_blob_size) { min_blob_size_ = min_blob_size; }

  // Empty while not Enabled. Otherwise SwapDirectory, where a leading
  // "{APP_PATH}" (any ASCII case) stands for the running program's folder
  // with its trailing "/"; a non-empty result always ends in "/".
  std::string GetSwapDirectory() const;

 private:
  bool enabled_ = false;
  std::string swap_directory_;
  int32_t min_blob_size_ = 0;
};

}  // namespace sqllayer

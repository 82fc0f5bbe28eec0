#include "platform/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string_view>
#include <utility>

namespace platform {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::string_view kRandomSuffix = "XXXXXX";

std::string WithRandomSuffix(const std::string& pattern) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string name = pattern;
  if (!name.ends_with(kRandomSuffix)) name += kRandomSuffix;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (std::size_t i = name.size() - kRandomSuffix.size(); i < name.size(); ++i) name[i] = kLetters[pick(engine)];
  return name;
}

// Renames without replacing; file systems that cannot do that atomically get
// a hard link to the new name (which also refuses an existing one) and the
// removal of the old name.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

PendingFile::PendingFile(std::string final_path, std::string temporary_pattern, mode_t mode)
    : final_path_(std::move(final_path)) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = WithRandomSuffix(temporary_pattern);
    file_ = FileDescriptor(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (file_.Valid()) {
      temporary_path_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) return;
  }
}

PendingFile::~PendingFile() {
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
}

bool PendingFile::Commit(bool replace) {
  if (::fsync(file_.Get()) != 0 || !file_.Close()) return false;
  const bool renamed = replace ? ::rename(temporary_path_.c_str(), final_path_.c_str()) == 0
                               : RenameNoReplace(temporary_path_, final_path_);
  if (!renamed) return false;
  temporary_path_.clear();
  SyncFolderOf(final_path_);
  return true;
}

void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.Valid()) ::fsync(descriptor.Get());
}

}  // namespace platform

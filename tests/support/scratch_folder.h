#pragma once
// A fresh folder for one test, removed with everything in it at the end. It
// is open to every user because the database server writes backups and
// databases into it as the firebird user, and sticky, so that no other user
// can rename or remove what is not theirs: backup and restore runs refuse
// folders that others can rearrange.
#include <filesystem>

namespace testsupport {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

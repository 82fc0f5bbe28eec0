#pragma once
// A small file system of its own (tmpfs) mounted on a folder, open to every
// user and sticky (as a run accepts a repository), for tests of what happens
// when the disk is full. Mounting needs root, as the other real-peer helpers
// do; the file system is unmounted, with everything on it, when the object
// dies.
#include <cstddef>
#include <filesystem>

namespace testsupport {

class SmallDisk {
 public:
  // Mounts a file system of `bytes` bytes on a new folder called `name` below `parent`.
  SmallDisk(const std::filesystem::path& parent, const char* name, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Takes every page that is left with the file "filler" in the disk's top
  // folder, so that files on the disk grow no further than their last page;
  // removing the file gives the space back. Returns its path.
  std::filesystem::path Fill() const;

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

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

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

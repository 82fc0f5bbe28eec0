/*
 * Mounts a tmpfs of a given size on a new folder and unmounts it on destruction; Fill takes up
 * every page that is left.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace testsupport {

SmallDisk::SmallDisk(const std::filesystem::path& parent, const char* name, std::size_t bytes)
    : path_(parent / name) {
  std::filesystem::create_directory(path_);
  // For 1048576 bytes, the options are "size=1048576,mode=1777": a file system open to all users
  // and sticky.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=1777";
  if (::mount("vardeck-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot mount a small disk on " + path_.string());
}

// MNT_DETACH unmounts even while files on the disk are still open.
SmallDisk::~SmallDisk() { ::umount2(path_.c_str(), MNT_DETACH); }

std::filesystem::path SmallDisk::Fill() const {
  const std::filesystem::path filler = path_ / "filler";
  // O_EXCL makes a second Fill throw, because the filler already exists.
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + filler.string());
  // Whole pages, so that the filler leaves no page partly free.
  const std::string page(4096, '\0');
  while (::write(fd, page.data(), page.size()) > 0) {
  }
  const int error = errno;
  ::close(fd);
  // The loop ends when a write fails, and only running out of space counts as done.
  if (error != ENOSPC) throw std::system_error(error, std::generic_category(), "cannot fill " + path_.string());
  return filler;
}

}  // namespace testsupport

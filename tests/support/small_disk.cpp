#include "tests/support/small_disk.h"

#include <sys/mount.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace testsupport {

SmallDisk::SmallDisk(const std::filesystem::path& parent, const char* name, std::size_t bytes)
    : path_(parent / name) {
  std::filesystem::create_directory(path_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=1777";
  if (::mount("vardeck-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot mount a small disk on " + path_.string());
}

SmallDisk::~SmallDisk() { ::umount2(path_.c_str(), MNT_DETACH); }

}  // namespace testsupport

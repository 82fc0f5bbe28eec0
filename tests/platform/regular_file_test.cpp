// The one guarded open of files that users name: only regular files, at
// once, whatever another user put at the name.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace platformtest {
namespace {

namespace fs = std::filesystem;

// Each name opened for reading, for writing and for appending with
// creation, as backups, work files and logs are: relative to the held
// folder and by path, and by path through links.
TEST(RegularFile, OnlyARegularFileIsOpenedAndNothingWaits) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  std::ofstream(folder / "file") << "text";
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0666), 0);
  fs::create_directory(folder / "folder");
  fs::create_symlink(folder / "file", folder / "link to file");
  fs::create_symlink(folder / "pipe", folder / "link to pipe");
  fs::create_symlink("/dev/null", folder / "link to device");
  const platform::FileDescriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(held.Valid());

  const struct {
    const char* name;
    std::string reason;                // by name, links not followed
    std::string reason_through_links;  // by path, links followed
  } cases[] = {
      {"file", "", ""},
      {"pipe", "It is not a regular file", "It is not a regular file"},
      {"folder", "Is a directory", "Is a directory"},
      {"link to file", "It is a symbolic link", ""},
      {"link to pipe", "It is a symbolic link", "It is not a regular file"},
      {"link to device", "It is a symbolic link", "It is not a regular file"},
  };
  for (const auto& c : cases) {
    for (const int flags : {O_RDONLY, O_WRONLY | O_CREAT, O_RDWR | O_APPEND | O_CREAT}) {
      SCOPED_TRACE(std::string(c.name) + " with flags " + std::to_string(flags));
      const std::string path = (folder / c.name).string();
      std::string reason;
      const platform::FileDescriptor at = platform::OpenRegularFileAt(held.Get(), c.name, flags, 0600, reason);
      EXPECT_EQ(reason, c.reason);
      EXPECT_EQ(at.Valid(), c.reason.empty());
      const platform::FileDescriptor by_path = platform::OpenRegularFile(path, flags, 0600, reason);
      EXPECT_EQ(reason, c.reason);
      EXPECT_EQ(by_path.Valid(), c.reason.empty());
      const platform::FileDescriptor through = platform::OpenRegularFileThroughLinks(path, flags, 0600, reason);
      EXPECT_EQ(reason, c.reason_through_links);
      ASSERT_EQ(through.Valid(), c.reason_through_links.empty());
      if (through.Valid()) {
        EXPECT_EQ(::fcntl(through.Get(), F_GETFL) & O_NONBLOCK, 0) << "it blocks as usual";
      }
    }
  }
  std::string reason;
  EXPECT_TRUE(platform::OpenRegularFileAt(held.Get(), "new", O_WRONLY | O_CREAT, 0600, reason).Valid());
  EXPECT_TRUE(fs::is_regular_file(folder / "new"));
}

}  // namespace
}  // namespace platformtest

// The backup log in a repository: appended as given in the folder held, a
// cut log mended with a line break, and only the user's own regular file with
// a single name opened.
#include "app/runs/backup_log_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps each "\r\n" as written, so logs compare byte for byte.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder of path, held as a run holds its repository.
platform::FileDescriptor HeldFolder(const fs::path& path) {
  // O_PATH only pins the folder without opening it for reading; a log opened through this handle
  // stays in that folder even after its path is renamed.
  return platform::FileDescriptor(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Returns the runtime_error message from opening the log, or an empty string when it opens; the
// temporary descriptor lives until the end of the full expression, so through the construction.
std::string OpenError(const std::string& path) {
  try {
    app::BackupLogFile log(HeldFolder(path).Get(), path);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

// The log goes into the folder held, whatever its path leads to meanwhile.
TEST(BackupLogFile, AppendsBehindWhatIsThereInTheFolderHeld) {
  testsupport::ScratchFolder folder;
  fs::create_directory(folder.Path() / "a");
  std::string path = app::BackupLogPath((folder.Path() / "a").string());
  EXPECT_EQ(path, (folder.Path() / "a" / "vardeck.log").string());
  // The folder is held before "a" is moved away and a new, empty "a" is made, so the log must land
  // in "moved" while the new "a" stays empty.
  const platform::FileDescriptor held = HeldFolder(path);
  fs::rename(folder.Path() / "a", folder.Path() / "moved");
  fs::create_directory(folder.Path() / "a");

  app::BackupLogFile first(held.Get(), path);
  first.Append("\r\nfirst\r\n");
  first.Close();
  // A second opening appends behind the first run's text instead of truncating it, and Content
  // returns the whole file, earlier text included.
  app::BackupLogFile second(held.Get(), path);
  second.Append("\r\nsecond\r\n");
  EXPECT_EQ(second.Content(), "\r\nfirst\r\n\r\nsecond\r\n");
  second.Append("more\r\n");
  EXPECT_EQ(second.Content(), "\r\nfirst\r\n\r\nsecond\r\nmore\r\n");
  second.Close();
  EXPECT_EQ(ReadFile(folder.Path() / "moved" / "vardeck.log"), "\r\nfirst\r\n\r\nsecond\r\nmore\r\n");
  EXPECT_TRUE(fs::is_empty(folder.Path() / "a"));
}

TEST(BackupLogFile, ALogCutShortMidLineGetsALineBreakBeforeTheNextText) {
  testsupport::ScratchFolder folder;
  const fs::path path = folder.Path() / "vardeck.log";
  // The log ends mid-line without "\r\n"; Append must add one before its own text, which then
  // leaves the blank line "02\r\n\r\nBackup".
  std::ofstream(path, std::ios::binary) << "\r\nBackup of /data/sales.fdb on 24.01.15 at 02";

  app::BackupLogFile log(HeldFolder(path).Get(), path.string());
  log.Append("\r\nBackup of /data/sales.fdb on 24.01.16 at 0230\r\n");
  log.Close();

  EXPECT_EQ(ReadFile(path),
            "\r\nBackup of /data/sales.fdb on 24.01.15 at 02\r\n\r\nBackup of /data/sales.fdb on 24.01.16 at 0230\r\n");
}

// Whatever another user (or a mishap) put at the log's name is refused and
// left as it was.
TEST(BackupLogFile, OnlyTheUsersOwnRegularFileWithOneNameIsOpened) {
  testsupport::ScratchFolder folder;
  // The "another user's file" case hands its plant to this account, and chown to another user
  // needs privilege, which the ASSERT on the chown checks.
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path elsewhere = folder.Path() / "elsewhere";
  std::ofstream(elsewhere) << "private\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* reason;
  } cases[] = {
      {"symbolic link", [&](const fs::path& log) { fs::create_symlink(elsewhere, log); }, "It is a symbolic link"},
      {"folder", [](const fs::path& log) { fs::create_directory(log); }, "Is a directory"},
      {"named pipe", [](const fs::path& log) { ::mkfifo(log.c_str(), 0666); }, "It is not a regular file"},
      {"another user's file",
       [&](const fs::path& log) {
         std::ofstream(log) << "private\n";
         ASSERT_EQ(::chown(log.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
         ::chmod(log.c_str(), 0666);
       },
       "It belongs to another user"},
      {"hard link", [&](const fs::path& log) { fs::create_hard_link(elsewhere, log); }, "It has more than one link"},
  };
  // Each case gets its own repository folder, so one plant never meets another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path repository = folder.Path() / c.name;
    fs::create_directory(repository);
    const fs::path log = repository / "vardeck.log";
    c.plant(log);

    // A refusal reads "Cannot open file \"<path>\". <reason>"; the folder case gets the system's
    // text "Is a directory", the others the code's own reasons.
    EXPECT_EQ(OpenError(log.string()), "Cannot open file \"" + log.string() + "\". " + c.reason);
    // symlink_status does not follow links, so only plants that are regular files (another user's
    // file, the hard link) are read back unchanged.
    if (fs::is_regular_file(fs::symlink_status(log))) {
      EXPECT_EQ(ReadFile(log), "private\n");
    }
  }
  // The file that the symbolic and hard links name is left as it was.
  EXPECT_EQ(ReadFile(elsewhere), "private\n");
}

}  // namespace
}  // namespace apptest

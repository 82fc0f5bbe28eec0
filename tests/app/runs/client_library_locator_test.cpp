// Finding the client library under the database server's root folder.
#include "app/runs/client_library_locator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Creates an empty file at path, making missing parent folders first, so a test can plant a
// candidate library under the scratch root.
void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "";
}

TEST(LocateClientLibrary, PrefersLibUnderTheServerRootThenTheRootItself) {
  testsupport::ScratchFolder folder;
  std::string root = folder.Path().string();
  ::setenv("FIREBIRD", root.c_str(), 1);
  // With FIREBIRD naming an empty root, neither candidate exists, so the bare versioned name is
  // returned for the loader to search.
  EXPECT_EQ(app::LocateClientLibrary(), "libfbclient.so.2");

  Touch(folder.Path() / "libfbclient.so");
  EXPECT_EQ(app::LocateClientLibrary(), root + "/libfbclient.so");

  Touch(folder.Path() / "lib" / "libfbclient.so");
  // Once both candidates exist, the lib subfolder is preferred over the root.
  EXPECT_EQ(app::LocateClientLibrary(), root + "/lib/libfbclient.so");

  ::setenv("FIREBIRD", (root + "/").c_str(), 1);
  // A trailing slash on FIREBIRD still yields the path with a single separator.
  EXPECT_EQ(app::LocateClientLibrary(), root + "/lib/libfbclient.so");
  ::unsetenv("FIREBIRD");
}

TEST(LocateClientLibrary, WithoutAServerRootTheLoaderSearchesTheBareName) {
  // Skipped where /opt/firebird exists, since the result could then depend on that folder's
  // contents.
  if (fs::exists("/opt/firebird")) GTEST_SKIP() << "/opt/firebird exists on this machine";
  ::setenv("FIREBIRD", "", 1);
  EXPECT_EQ(app::LocateClientLibrary(), "libfbclient.so.2");
  ::unsetenv("FIREBIRD");
  // An unset FIREBIRD behaves like an empty one.
  EXPECT_EQ(app::LocateClientLibrary(), "libfbclient.so.2");
}

}  // namespace
}  // namespace apptest

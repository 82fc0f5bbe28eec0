/*
 * Makes a uniquely named folder under the system temporary folder and opens it to every user with
 * the sticky bit set. The destructor removes it with everything in it.
 */
#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vardeck-test-XXXXXX").string();
  // mkdtemp replaces the X's in pattern in place, so pattern then names the new folder.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  path_ = pattern;
  std::filesystem::permissions(path_, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Errors while removing are ignored.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport

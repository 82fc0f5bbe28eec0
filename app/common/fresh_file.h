#pragma once
// Creating a file that did not exist before, under a name or, when that is
// taken, under the first free of its numbered forms: "X~1.gbk", "X~2.gbk", ...
// ("~n" before the extension). The file is created exclusively (O_EXCL), so
// two processes at once never get the same name, and nothing that existed is
// ever opened, replaced or removed. Its creator holds a lock (flock) on it
// from the start: a sweep that removes such files whose lock nobody holds
// (platform/pending_file.h) never takes one from a live creator.
#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/file_descriptor.h"

namespace app {

// The name with "~n" put before its extension (appended when it has none).
std::string NumberedName(const std::string& name, int n);

// True when something (a file, folder or link, even a dangling one) has the name.
bool NameExists(const std::string& name);

// The same for a name that a file is to be created under: raises
// std::runtime_error "Cannot create file "<name>". <reason>" when the name
// cannot be looked up, as when it is too long for the file system.
bool NameTaken(const std::string& name);

struct FreshFile {
  std::string name;
  platform::FileDescriptor file;  // open for writing, locked exclusively
};

// Creates the file with mode (the umask applies) and locks it. A candidate
// counts as taken when it exists or `also_taken` (when given) answers true
// for it, asked before the candidate is created and again once it is (a
// process that took one of its other names meanwhile is seen then); a
// candidate created in vain is removed again and the next one tried. Raises
// std::runtime_error "Cannot create file "<name>". <reason>" when a candidate
// cannot be created for another reason than that it exists; an error that
// `also_taken` raises ends the search too, and leaves nothing created. Given
// an open folder that the rest of name names, the file is created relative
// to it.
FreshFile CreateFreshFile(const std::string& name, mode_t mode,
                          const std::function<bool(const std::string& candidate)>& also_taken = {},
                          int folder = AT_FDCWD);

}  // namespace app

#pragma once
// A file that a message carries: the name it goes under and its bytes, read
// by the caller through a descriptor it holds, so that the mail never opens
// a name that another user may have changed.
#include <string>

namespace app {

struct MailAttachment {
  std::string file_name;
  std::string content;
};

}  // namespace app

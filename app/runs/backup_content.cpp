/*
 * Reads up to the first 4096 bytes of a file and walks the opening record of a server backup,
 * telling whether the file begins as one and giving the reason when it does not.
 */
#include "app/runs/backup_content.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_descriptor.h"
#include "platform/regular_file.h"

namespace app {

namespace {

// The record and attributes that open every backup.
constexpr unsigned char kProgramRecord = 0;
constexpr unsigned char kFormatAttribute = 2;
constexpr unsigned char kFormatLength = 4;
constexpr unsigned char kEndOfAttributes = 0;

// The first record of a backup holds a handful of attributes of at most 255
// bytes each.
constexpr size_t kHeaderRoom = 4096;

}  // namespace

std::string BackupContentProblem(const std::string& path) {
  std::string reason;
  const platform::FileDescriptor file = platform::OpenRegularFile(path, O_RDONLY, 0, reason);
  if (!file.Valid()) return "Cannot open file \"" + path + "\". " + reason;
  unsigned char header[kHeaderRoom];
  size_t size = 0;
  while (size < sizeof header) {
    const ssize_t got = ::read(file.Get(), header + size, sizeof header - size);
    // A read interrupted by a signal is retried; short reads continue until the buffer is full or
    // the file ends.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "Cannot read file \"" + path + "\". " + std::strerror(errno);
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  const std::string too_short = "it is too short to be one (" + std::to_string(size) + " bytes)";
  const std::string foreign = "it does not begin as a backup of the database server does";
  if (size >= 1 && header[0] != kProgramRecord) return foreign;
  if (size >= 2 && header[1] != kFormatAttribute) return foreign;
  if (size >= 3 && header[2] != kFormatLength) return foreign;
  // The attributes up to their end.
  size_t at = 1;
  while (at < size && header[at] != kEndOfAttributes) {
    if (at + 1 >= size) return too_short;
    // Each attribute is a type byte, a length byte and that many value bytes, so the next type
    // sits 2 + length further on: starting at 1, with type 2 and length 4, the next type is at 7.
    at += 2 + header[at + 1];
  }
  // Running past what was read means the end marker was never found. If the whole file fit in the
  // buffer, it is too short; otherwise its attributes exceed the room a backup's first record can
  // need.
  if (at >= size) return size < sizeof header ? too_short : foreign;
  return {};
}

}  // namespace app

#pragma once
// The buffer of the reentrant user and group database calls (getpwuid_r,
// getgrgid_r, getpwent_r, ...), which fail with ERANGE when an entry does not
// fit: the call is made again with a buffer twice as large, up to 1 MiB.
#include <cerrno>
#include <cstddef>
#include <vector>

namespace platform {

// Runs lookup(buffer, size), which returns the call's error, with a buffer
// that grows from size_hint (a sysconf value; 4096 when it gives none) until
// the entry fits.
template <typename Lookup>
void WithGrowingBuffer(long size_hint, Lookup lookup) {
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 4096);
  while (lookup(buffer.data(), buffer.size()) == ERANGE && buffer.size() < (1u << 20)) buffer.resize(buffer.size() * 2);
}

}  // namespace platform

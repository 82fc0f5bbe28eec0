#pragma once
// Creating a database on the local server for a test, through the layer's
// own binding of the client library.
#include <cstdint>
#include <filesystem>
#include <string>

namespace sqltest {

// The client library as the loader finds it by its bare name.
inline constexpr const char* kClientLibrary = "libfbclient.so.2";

// Creates the database file `path` (in a folder the server may write, such
// as a ScratchFolder) with SQL dialect 1 or 3 and the default character set
// `char_set` (the server's own default when empty), as SYSDBA. Returns the
// name to attach it by, "<server>:<path>" (testsupport::kServerHost). Throws the layer's database
// error when the server refuses.
std::string CreateDatabase(const std::filesystem::path& path, uint16_t dialect = 3,
                           const std::string& char_set = "");

}  // namespace sqltest

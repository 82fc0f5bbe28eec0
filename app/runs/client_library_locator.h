#pragma once
// Finds the database client library that the service components load.
#include <string>

namespace app {

// The database server's root folder D is the FIREBIRD environment variable
// when it is set and not empty, else "/opt/firebird/" when that folder
// exists; a "/" is put after D when it has none. The result is D +
// "lib/libfbclient.so" when that file exists, else D + "libfbclient.so"
// when that one exists, else the bare name "libfbclient.so.2" for the
// loader's own search.
std::string LocateClientLibrary();

}  // namespace app

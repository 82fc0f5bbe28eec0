#pragma once
#include <string>

namespace dbclient {

// The client library that a service component loads when nobody names one:
// the bare name of the Firebird client, found by the loader's search.
extern const std::string DefaultClientLibraryName;

}  // namespace dbclient

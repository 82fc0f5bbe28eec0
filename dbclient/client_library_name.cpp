/*
 * Defines the client library name that service components start with.
 */
#include "dbclient/client_library_name.h"

namespace dbclient {

const std::string DefaultClientLibraryName = "libfbclient.so.2";

}  // namespace dbclient

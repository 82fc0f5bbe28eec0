#pragma once
// The process-wide cache of shared client-library bindings.
#include <memory>
#include <string>

#include "dbclient/client_library_interface.h"

namespace dbclient {

// Returns the binding for `name`, loading the library on first use. Names are
// matched exactly (another spelling or a path to the same file is another
// binding). A binding stays cached, and its library loaded, until the process
// ends. Lookup and loading run under one lock, so two threads asking for the
// same new name get the same binding. Load errors (see TClientLibrary)
// propagate and leave the cache unchanged. The result is never empty.
std::shared_ptr<IClientLibrary> AcquireClientLibrary(const std::string& name);

}  // namespace dbclient

#include "dbclient/client_library_cache.h"

#include <mutex>
#include <vector>

#include "dbclient/client_library.h"

namespace dbclient {

namespace {

struct ClientLibraryCache {
  std::mutex lock;
  std::vector<std::shared_ptr<IClientLibrary>> bindings;
};

// Never destroyed: releasing the bindings among the static objects at exit
// would hand the libraries back while their own threads still run.
ClientLibraryCache& Cache() {
  static auto* cache = new ClientLibraryCache;
  return *cache;
}

}  // namespace

std::shared_ptr<IClientLibrary> AcquireClientLibrary(const std::string& name) {
  ClientLibraryCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  for (const auto& binding : cache.bindings)
    if (binding->GetLibraryName() == name) return binding;
  auto binding = std::make_shared<TClientLibrary>(name);
  cache.bindings.push_back(binding);
  return binding;
}

}  // namespace dbclient

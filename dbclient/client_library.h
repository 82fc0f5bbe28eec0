#pragma once
// TClientLibrary: one client library loaded with dlopen, its entry points
// bound with dlsym, its client version and its busy flag.
//
// Construction loads and binds, and throws when that fails (the library is
// freed again when it had been loaded):
//  - std::runtime_error "Can't load library <name> " (with the trailing blank)
//    when the library cannot be loaded (also for an empty name);
//  - platform::EOSError when a required entry is missing: the 46 base entries
//    always; the 11 entries of version 6 (the services, the SQL date and time
//    conversions, isc_portable_integer) when isc_rollback_retaining exists; the
//    major/minor version entries when isc_get_client_version exists. Its code
//    is ENOSYS ("function not implemented", the loader reports no number of
//    its own) and its text the loader's dlerror() text, which names the
//    library and the symbol; code 0 when the loader reports no error (a symbol
//    that resolves to a null address).
// The version is 5.0 without isc_rollback_retaining, 6.0 with it, or what
// isc_get_client_major_version / isc_get_client_minor_version report. After a
// load the loading thread's x87 precision control is set to extended.
//
// A library once bound stays loaded until the process ends, also when every
// binding of it is gone (RTLD_NODELETE, set once its entries are bound; a
// failed load still frees it): the library runs threads of its own that may
// outlive any binding, and what closes attachments at exit must find the
// library as it was, never unloaded and loaded anew with fresh state.
#include <memory>
#include <string>

#include "dbclient/client_library_interface.h"

namespace dbclient {

class TClientLibrary final : public IClientLibrary {
 public:
  explicit TClientLibrary(std::string library_name);
  ~TClientLibrary() override;
  TClientLibrary(const TClientLibrary&) = delete;
  TClientLibrary& operator=(const TClientLibrary&) = delete;

  std::string GetLibraryName() const override { return library_name_; }
  int GetClientMajorVersion() const override { return client_major_version_; }
  int GetClientMinorVersion() const override { return client_minor_version_; }
  bool IsBusy() const override { return busy_flag_.load(std::memory_order_relaxed); }
  void UnloadClientLibrary() override;

 protected:
  void* EntryAddress(ClientEntry entry) const override;
  void SetBusy(bool busy) override { busy_flag_.store(busy, std::memory_order_relaxed); }

 private:
  struct LibraryCloser {
    void operator()(void* handle) const;
  };

  void LoadEntryPoints();
  // Marks the loaded library to stay loaded until the process ends.
  void KeepLoaded();
  void Require(ClientEntry entry);
  bool LookUpOptional(ClientEntry entry);

  std::unique_ptr<void, LibraryCloser> library_handle_;
  const std::string library_name_;
  int client_major_version_ = 0;
  int client_minor_version_ = 0;
  void* entries_[kClientEntryCount] = {};
  std::atomic<bool> busy_flag_{false};
};

}  // namespace dbclient

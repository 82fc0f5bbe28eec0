/*
 * Loads a client library by name, binds its entry points into entries_ (indexed by ClientEntry)
 * and works out the client version. LoadEntryPoints runs in the constructor in a fixed order:
 * required base entries first, then the isc_rollback_retaining probe that decides whether the
 * version-6 entries are required, then the version-entry probe, and last the pinning and the FPU
 * setting. A throw at any step leaves the constructor unfinished, so library_handle_'s deleter
 * closes the library again.
 */
#include "dbclient/client_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <stdexcept>

#include "platform/fpu_control.h"
#include "platform/os_error.h"

namespace dbclient {

namespace {

using E = ClientEntry;

// The entries every library must export, in the order they are looked up.
constexpr ClientEntry kBaseEntries[] = {
    E::BLOB_get, E::BLOB_put, E::isc_sqlcode, E::isc_sql_interprete, E::isc_interprete,
    E::isc_vax_integer, E::isc_blob_info, E::isc_open_blob2, E::isc_close_blob,
    E::isc_get_segment, E::isc_put_segment, E::isc_create_blob2, E::isc_decode_date,
    E::isc_encode_date, E::isc_dsql_free_statement, E::isc_dsql_execute2, E::isc_dsql_execute,
    E::isc_dsql_set_cursor_name, E::isc_dsql_fetch, E::isc_dsql_sql_info,
    E::isc_dsql_alloc_statement2, E::isc_dsql_prepare, E::isc_dsql_describe_bind,
    E::isc_dsql_describe, E::isc_dsql_execute_immediate, E::isc_dsql_exec_immed2,
    E::isc_drop_database, E::isc_detach_database, E::isc_attach_database, E::isc_database_info,
    E::isc_start_multiple, E::isc_commit_transaction, E::isc_commit_retaining,
    E::isc_rollback_transaction, E::isc_cancel_events, E::isc_que_events, E::isc_event_counts,
    E::isc_event_block, E::isc_free, E::isc_array_lookup_bounds, E::isc_array_get_slice,
    E::isc_array_put_slice, E::isc_wait_for_event, E::isc_transaction_info,
    E::isc_prepare_transaction, E::isc_prepare_transaction2,
};
// These asserts tie the list lengths to the 46 and 11 that the header states, so adding or
// removing an entry fails to compile until both agree.
static_assert(std::size(kBaseEntries) == 46);

// The entries a library with isc_rollback_retaining (version 6) must export.
constexpr ClientEntry kVersion6Entries[] = {
    E::isc_service_attach,   E::isc_service_detach,   E::isc_service_query,
    E::isc_service_start,    E::isc_decode_sql_date,  E::isc_decode_sql_time,
    E::isc_decode_timestamp, E::isc_encode_sql_date,  E::isc_encode_sql_time,
    E::isc_encode_timestamp, E::isc_portable_integer,
};
static_assert(std::size(kVersion6Entries) == 11);

}  // namespace

void TClientLibrary::LibraryCloser::operator()(void* handle) const { ::dlclose(handle); }

TClientLibrary::TClientLibrary(std::string library_name)
    : library_name_(std::move(library_name)) {
  LoadEntryPoints();
}

TClientLibrary::~TClientLibrary() { UnloadClientLibrary(); }

void TClientLibrary::UnloadClientLibrary() { library_handle_.reset(); }

void* TClientLibrary::EntryAddress(ClientEntry entry) const {
  return entries_[static_cast<std::size_t>(entry)];
}

void TClientLibrary::LoadEntryPoints() {
  if (!library_name_.empty())
    library_handle_.reset(::dlopen(library_name_.c_str(), RTLD_NOW | RTLD_LOCAL));
  // An empty name skips dlopen and leaves the handle null, so it ends here the same way as a
  // library that cannot be opened.
  if (!library_handle_) throw std::runtime_error("Can't load library " + library_name_ + " ");

  for (ClientEntry entry : kBaseEntries) Require(entry);

  // Without isc_rollback_retaining the version is 5.0, and the version-6 slots keep the null from
  // entries_'s initializer.
  if (LookUpOptional(E::isc_rollback_retaining)) {
    client_major_version_ = 6;
    client_minor_version_ = 0;
    for (ClientEntry entry : kVersion6Entries) Require(entry);
  } else {
    client_major_version_ = 5;
    client_minor_version_ = 0;
  }

  if (LookUpOptional(E::isc_get_client_version)) {
    Require(E::isc_get_client_major_version);
    Require(E::isc_get_client_minor_version);
    client_major_version_ = reinterpret_cast<ClientEntryFunction<E::isc_get_client_major_version>*>(
        EntryAddress(E::isc_get_client_major_version))();
    client_minor_version_ = reinterpret_cast<ClientEntryFunction<E::isc_get_client_minor_version>*>(
        EntryAddress(E::isc_get_client_minor_version))();
    // These three are probed only when the version entries exist; otherwise their slots stay null,
    // and EntryAddress returns null for them.
    LookUpOptional(E::isc_dsql_batch_execute_immed);
    LookUpOptional(E::isc_dsql_batch_execute);
    LookUpOptional(E::fb_cancel_operation);
  } else {
    // The major version stays at the 5 or 6 set above.
    client_minor_version_ = 0;
  }

  KeepLoaded();
  platform::SetExtendedFpuPrecision();
}

void TClientLibrary::KeepLoaded() {
  link_map* loaded = nullptr;
  // The handle's link map gives the path the loader used. Reopening that path with RTLD_NOLOAD
  // finds the already loaded library and adds RTLD_NODELETE to it, and the dlclose only drops the
  // extra reference. If dlinfo fails, the library stays unpinned and no error is raised.
  if (::dlinfo(library_handle_.get(), RTLD_DI_LINKMAP, &loaded) != 0 || loaded == nullptr) return;
  if (void* kept = ::dlopen(loaded->l_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(kept);
}

bool TClientLibrary::LookUpOptional(ClientEntry entry) {
  ::dlerror();
  void* address = ::dlsym(library_handle_.get(), ClientEntryName(entry));
  entries_[static_cast<std::size_t>(entry)] = address;
  return address != nullptr;
}

void TClientLibrary::Require(ClientEntry entry) {
  ::dlerror();
  // dlerror was cleared just before, so the text read after a null result belongs to this lookup.
  // No text means the symbol exists with a null address, which is reported as code 0.
  void* address = ::dlsym(library_handle_.get(), ClientEntryName(entry));
  if (address == nullptr) {
    const char* loader_text = ::dlerror();
    if (loader_text == nullptr) throw platform::EOSError(0, "");
    throw platform::EOSError(ENOSYS, loader_text);
  }
  entries_[static_cast<std::size_t>(entry)] = address;
}

}  // namespace dbclient

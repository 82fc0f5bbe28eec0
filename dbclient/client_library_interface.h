#pragma once
// A loaded client library and its bound entry points.
//
// IClientLibrary is how the rest of the program reaches the client library:
// one operation per entry point, named like the entry, taking the entry's own
// parameters (ibase.h) and returning its result unchanged. An operation whose
// entry the library does not export throws std::runtime_error "Can't find
// procedure <entry> in <library name>". Most operations set the busy flag for
// the length of the call (reset on every way out); the flag is an indication
// only, neither a lock nor a count.
//
// isc_event_block takes the two buffer addresses, the count and up to 15
// event names; the entry always receives 15 name positions, the given names
// first.
//
// TClientLibrary loads a library by name or path with dlopen and binds its
// entries with dlsym; see its constructor for the load rules and errors.
// Bindings are shared through std::shared_ptr; the library itself stays
// loaded until the process ends.
#include <ibase.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "dbclient/client_entries.h"

namespace dbclient {

class IClientLibrary {
 public:
  virtual ~IClientLibrary() = default;

  virtual std::string GetLibraryName() const = 0;
  virtual int GetClientMajorVersion() const = 0;
  virtual int GetClientMinorVersion() const = 0;
  virtual bool IsBusy() const = 0;

#define VARDECK_ENTRY_OPERATION(name, type, busy)      \
  template <class... Args>                            \
  decltype(auto) name(Args... args) {                 \
    return Call<ClientEntry::name>(args...);          \
  }
  VARDECK_CLIENT_ENTRIES(VARDECK_ENTRY_OPERATION)
#undef VARDECK_ENTRY_OPERATION

  // Frees the library; only destruction calls it.
  virtual void UnloadClientLibrary() = 0;

 protected:
  // The bound address of an entry, or null when it was not bound.
  virtual void* EntryAddress(ClientEntry entry) const = 0;
  virtual void SetBusy(bool busy) = 0;

 private:
  [[noreturn]] void ThrowMissingProcedure(ClientEntry entry);

  template <ClientEntry E, class... Args>
  decltype(auto) Call(Args... args) {
    auto* function = reinterpret_cast<ClientEntryFunction<E>*>(EntryAddress(E));
    if (function == nullptr) ThrowMissingProcedure(E);
    if constexpr (kClientEntryBusy[static_cast<std::size_t>(E)]) {
      BusyScope scope(*this);
      return Invoke<E>(function, args...);
    } else {
      return Invoke<E>(function, args...);
    }
  }

  template <ClientEntry E, class Function, class... Args>
  static decltype(auto) Invoke(Function* function, Args... args) {
    if constexpr (E == ClientEntry::isc_event_block) {
      return InvokeEventBlock(function, args...);
    } else {
      return function(args...);
    }
  }

  template <class Function, class... Names>
  static ISC_LONG InvokeEventBlock(Function* function, ISC_UCHAR** event_buffer,
                                   ISC_UCHAR** result_buffer, ISC_USHORT count,
                                   Names... names) {
    static_assert(sizeof...(Names) <= 15, "isc_event_block takes at most 15 event names");
    const char* positions[15] = {names...};
    return function(event_buffer, result_buffer, count, positions[0], positions[1], positions[2],
                    positions[3], positions[4], positions[5], positions[6], positions[7],
                    positions[8], positions[9], positions[10], positions[11], positions[12],
                    positions[13], positions[14]);
  }

  class BusyScope {
   public:
    explicit BusyScope(IClientLibrary& library) : library_(library) { library_.SetBusy(true); }
    ~BusyScope() { library_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    IClientLibrary& library_;
  };
};

}  // namespace dbclient

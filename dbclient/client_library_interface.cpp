/*
 * Raises the error for an entry the library does not export, first clearing the busy flag, then
 * naming both the entry and the library.
 */
#include "dbclient/client_library_interface.h"

#include <stdexcept>

namespace dbclient {

void IClientLibrary::ThrowMissingProcedure(ClientEntry entry) {
  SetBusy(false);
  throw std::runtime_error(std::string("Can't find procedure ") + ClientEntryName(entry) + " in " +
                           GetLibraryName());
}

}  // namespace dbclient

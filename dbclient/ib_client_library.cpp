/*
 * Reports a client-library entry point that could not be found, clearing the busy state before
 * throwing.
 */
#include "dbclient/ib_client_library.h"

#include <stdexcept>

namespace dbclient {

void IIBClientLibrary::ThrowMissingProcedure(ClientEntry entry) {
  SetBusy(false);
  throw std::runtime_error(std::string("Can't find procedure ") + ClientEntryName(entry) + " in " +
                           GetLibraryName());
}

}  // namespace dbclient

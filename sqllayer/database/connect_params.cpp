/*
 * Reads the connection's character-set name from the owning database's DBParams lines.
 */
#include "sqllayer/database/connect_params.h"

#include <ibase.h>

#include "sqllayer/database/sql_database.h"

namespace sqllayer {

std::string TConnectParams::CharSetName() const {
  return owner_ != nullptr ? owner_->GetParamValue(isc_dpb_lc_ctype) : std::string();
}

}  // namespace sqllayer

/*
 * Returns the VARDECK_VERSION macro, which the build must define, as a string.
 */
#include "platform/version.h"

namespace platform {

std::string ProgramVersion() { return VARDECK_VERSION; }

}  // namespace platform

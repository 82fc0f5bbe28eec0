/*
 * Defines the single process-wide settings, holding the defaults of TFormatSettings.
 */
#include "runtime/format_settings.h"

namespace runtime {

TFormatSettings FormatSettings;

}  // namespace runtime

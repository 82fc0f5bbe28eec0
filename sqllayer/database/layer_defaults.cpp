/*
 * Defines the layer's twelve default texts as process-wide strings.
 */
#include "sqllayer/database/layer_defaults.h"

namespace sqllayer {

std::array<std::string, 12> LayerDefaults = {
    "", "GEN_", "_ID", "dd.mm.yyyy", "hh:nn", "#,##0.", "0.",
    "dd.mm.yyyy", "hh:nn", "dd.mm.yyyy hh:nn", "#,##0.", "0.",
};

}  // namespace sqllayer

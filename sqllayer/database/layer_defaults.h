#pragma once
// The layer's twelve default texts (name prefix and suffix of generators,
// display formats of dates, times and numbers), set at start-up and released
// at exit. Nothing in the layer reads them; applications may.
#include <array>
#include <string>

namespace sqllayer {

// In order: "", "GEN_", "_ID", "dd.mm.yyyy", "hh:nn", "#,##0.", "0.",
// "dd.mm.yyyy", "hh:nn", "dd.mm.yyyy hh:nn", "#,##0.", "0.".
extern std::array<std::string, 12> LayerDefaults;

}  // namespace sqllayer

#pragma once
// A dynamic array of variants: the key values of a blob's row, for example.
#include <vector>

#include "runtime/variant.h"

namespace dbclient {

using TDynArray = std::vector<runtime::Variant>;

}  // namespace dbclient

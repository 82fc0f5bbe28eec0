#pragma once
// The dotted name of a component for error texts.
#include <string>

#include "runtime/component.h"

namespace dbclient {

// The names of the component and of its owners joined by ".", the outermost
// owner first; levels without a name are skipped; empty for no component.
std::string FullComponentName(const runtime::TComponent* component);

}  // namespace dbclient

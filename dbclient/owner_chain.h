#pragma once
// A component and its owners.
#include <string>

#include "runtime/component.h"

namespace dbclient {

// The names of the component and its owners joined by ".", outermost first;
// levels without a name are left out; empty for no component.
std::string FullComponentName(const runtime::TComponent* component);
// True when the component or any of its owners is still being loaded.
bool IsLoadingInOwnerChain(const runtime::TComponent* component);

}  // namespace dbclient

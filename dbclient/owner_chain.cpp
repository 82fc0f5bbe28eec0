/*
 * Walks a component's owner chain, innermost first, either to join the names into a dotted path or
 * to find a level still loading.
 */
#include "dbclient/owner_chain.h"

namespace dbclient {

std::string FullComponentName(const runtime::TComponent* component) {
  std::string name;
  for (const runtime::TComponent* level = component; level != nullptr; level = level->Owner()) {
    if (level->Name().empty()) continue;
    name = name.empty() ? level->Name() : level->Name() + "." + name;
  }
  return name;
}

bool IsLoadingInOwnerChain(const runtime::TComponent* component) {
  // Stops at the first loading level; a null component gives false.
  for (const runtime::TComponent* level = component; level != nullptr; level = level->Owner())
    if (level->IsLoading()) return true;
  return false;
}

}  // namespace dbclient

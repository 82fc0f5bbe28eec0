/*
 * Builds a component's dotted name by walking from the component up through its owners, putting
 * each non-empty name in front.
 */
#include "dbclient/full_component_name.h"

namespace dbclient {

std::string FullComponentName(const runtime::TComponent* component) {
  std::string name;
  for (const runtime::TComponent* level = component; level != nullptr; level = level->Owner()) {
    if (level->Name().empty()) continue;
    name = name.empty() ? level->Name() : level->Name() + "." + name;
  }
  return name;
}

}  // namespace dbclient

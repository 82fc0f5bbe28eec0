/*
 * Keeps a component's owner, empties its owned list on destruction, and clears its loading flag in
 * Loaded.
 */
#include "platform/component.h"

namespace platform {

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() {
  while (!owned_.empty()) owned_.pop_back();
}

void TComponent::Loaded() { loading_ = false; }

}  // namespace platform

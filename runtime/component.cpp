/*
 * Stores the owner, ends the loading state and destroys owned components newest first.
 */
#include "runtime/component.h"

namespace runtime {

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() {
  while (!owned_.empty()) owned_.pop_back();
}

void TComponent::Loaded() { loading_ = false; }

}  // namespace runtime

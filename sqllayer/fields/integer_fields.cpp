/*
 * Only the constructors are defined here; the Boolean accessors and Clear are inline in the
 * header.
 */
#include "sqllayer/fields/integer_fields.h"

namespace sqllayer {

TVdIntegerField::TVdIntegerField(runtime::TComponent* owner) : runtime::TIntegerField(owner) {}

TVdSmallIntField::TVdSmallIntField(runtime::TComponent* owner) : runtime::TSmallintField(owner) {}

}  // namespace sqllayer

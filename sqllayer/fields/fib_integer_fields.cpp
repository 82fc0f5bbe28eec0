/*
 * Holds only the two integer fields' constructors; their Boolean behaviour and Clear are inline.
 */
#include "sqllayer/fields/fib_integer_fields.h"

namespace sqllayer {

TFIBIntegerField::TFIBIntegerField(runtime::TComponent* owner) : runtime::TIntegerField(owner) {}

TFIBSmallIntField::TFIBSmallIntField(runtime::TComponent* owner) : runtime::TSmallintField(owner) {}

}  // namespace sqllayer

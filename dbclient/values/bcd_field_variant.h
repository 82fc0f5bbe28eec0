#pragma once
// The value of a BCD field as a text variant.
#include "runtime/data/bcd_field.h"
#include "runtime/variant.h"

namespace dbclient {

// The field's current value, or with `old_value` its value as it was before
// the edit (read in the dataset's old-value state, which is left again also
// when the read fails), as text with the locale's decimal separator ("12.34",
// "-0.5", "0"); Empty when the field has no value. The field's dataset hands
// the value over as a runtime::TBcd.
runtime::Variant BcdFieldToVariant(const runtime::TBCDField& field, bool old_value);

}  // namespace dbclient

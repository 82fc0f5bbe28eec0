#pragma once
// The conversions between a column's value and a field's native format that
// the dataset makes when it loads rows and when a field reads or stores a
// BCD value in another form than the stored one.
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/bcd.h"
#include "runtime/data/field.h"

namespace sqllayer {

class TVdXSQLVAR;

// The value of `column` in the current row as `field` stores it (see
// TVdSqlDataSet); nullopt for SQL NULL. A value the field's type cannot
// hold raises client error 33.
std::optional<std::string> NativeColumnValue(const runtime::TField& field, TVdXSQLVAR& column);

// A BCD field's stored integer (the number times 10^places) as a TBcd, and
// back; a TBcd whose number at `places` does not fit 64 bits raises
// runtime::EConvertError "BCD overflow".
runtime::TBcd ScaledToBcd(int64_t scaled, int places);
int64_t BcdToScaled(const runtime::TBcd& value, int places);

}  // namespace sqllayer

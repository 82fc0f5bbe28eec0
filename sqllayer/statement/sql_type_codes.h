#pragma once
// SQL type codes that the client library's header does not name.

namespace sqllayer {

// A 16-bit Boolean column of older servers (1 is true); FB3 reports its own
// Boolean as SQL_BOOLEAN.
inline constexpr int kSqlBoolean16 = 590;

}  // namespace sqllayer

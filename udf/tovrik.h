#pragma once
// The seven functions that the database server calls from SQL. Every argument
// arrives by reference; a null argument pointer means SQL NULL (declared with
// the NULL keyword in tovrik.sql) and is never read through.
//
// Text results point into the calling thread's result buffer: the server
// copies them and must not free them. RoundTS's result comes from
// ib_util_malloc and the server frees it (FREE_IT); a null result is SQL NULL.
#include <ibase.h>

#define TOVRIK_EXPORT extern "C" __attribute__((visibility("default")))

// T rounded to the nearest multiple of |N| minutes on a grid anchored at
// 30 December 1899 00:00, without fractions of a second; SQL NULL for a null
// argument, for the timestamp whose two words are zero, and for a result
// outside 0001-01-01 .. 9999-12-31.
TOVRIK_EXPORT ISC_TIMESTAMP* RoundTS(const ISC_TIMESTAMP* t, const ISC_LONG* n);

// The hexadecimal digits of S read as 64 bits; 0 for anything else.
TOVRIK_EXPORT ISC_INT64 HexToInt(const char* s);

// V in upper-case hexadecimal without leading zeros; SQL NULL for null.
TOVRIK_EXPORT const char* IntToHex(const ISC_INT64* v);

// Byte order reversals of a 32-bit integer; 0 for a null argument.
TOVRIK_EXPORT ISC_LONG Swap32s(const ISC_LONG* x);
TOVRIK_EXPORT ISC_INT64 Swap32(const ISC_LONG* x);
TOVRIK_EXPORT ISC_LONG Swap16(const ISC_LONG* x);

// The format F applied to the five texts A0..A4 (null counts as empty);
// "UDF exception: <message>" when the format cannot be applied.
TOVRIK_EXPORT const char* FormatStr(const char* f, const char* a0, const char* a1,
                                    const char* a2, const char* a3, const char* a4);

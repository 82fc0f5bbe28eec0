#pragma once
// The calling thread's status vector: 20 status words, all zero when the
// thread starts, that every client-library call of the thread is given and
// that the client library fills. Each thread has its own.
#include <ibase.h>

#include <initializer_list>

namespace dbclient {

// The first element of the calling thread's status vector; the same address
// for the same thread every time.
ISC_STATUS* CurrentStatusVector();

// The same storage as an array (element 1 is the primary error code).
ISC_STATUS_ARRAY& CurrentStatusArray();

// True when the calling thread's status vector holds one of `codes` as an
// error code (item type 1) or a number (item type 4).
bool StatusVectorHasCode(std::initializer_list<ISC_STATUS> codes);

}  // namespace dbclient

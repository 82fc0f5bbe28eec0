#include "dbclient/status_vector.h"

#include <algorithm>

namespace dbclient {

namespace {

// Zero-initialised for each thread, so a thread's first call sees an empty vector.
thread_local ISC_STATUS_ARRAY thread_status_vector = {};

}  // namespace

ISC_STATUS* CurrentStatusVector() { return thread_status_vector; }

ISC_STATUS_ARRAY& CurrentStatusArray() { return thread_status_vector; }

bool StatusVectorHasCode(std::initializer_list<ISC_STATUS> codes) {
  const ISC_STATUS* item = thread_status_vector;
  const ISC_STATUS* end = thread_status_vector + ISC_STATUS_LENGTH;
  // Each item is a type word followed by its arguments. A cstring item takes three words (type,
  // length, pointer) and every other type takes two; the walk stops at isc_arg_end or at the
  // array's end.
  while (item < end && *item != isc_arg_end) {
    ISC_STATUS type = *item;
    if (type == isc_arg_gds || type == isc_arg_number) {
      if (item + 1 < end && std::find(codes.begin(), codes.end(), item[1]) != codes.end())
        return true;
      item += 2;
    } else if (type == isc_arg_cstring) {
      item += 3;
    } else {
      item += 2;
    }
  }
  return false;
}

}  // namespace dbclient

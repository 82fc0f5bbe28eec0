/*
 * Converts time stamps that may carry day number 0.
 */
#include "dbclient/values/time_stamp_safe.h"

namespace dbclient {

runtime::TDateTime TimeStampToDateTimeSafe(const runtime::TTimeStamp& stamp) {
  if (stamp.Date != 0) return runtime::TimeStampToDateTime(stamp);
  // Converts the time on day 1, then subtracts one day.
  return runtime::TimeStampToDateTime({stamp.Time, 1}) - 1;
}

}  // namespace dbclient

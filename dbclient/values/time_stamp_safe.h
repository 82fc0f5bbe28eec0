#pragma once
// Time stamps that may lack a date.
#include "runtime/date_time.h"

namespace dbclient {

// As runtime::TimeStampToDateTime, but a day number of 0 (a time of day
// without a date) is converted as day 1 less one day instead of refused.
runtime::TDateTime TimeStampToDateTimeSafe(const runtime::TTimeStamp& stamp);

}  // namespace dbclient

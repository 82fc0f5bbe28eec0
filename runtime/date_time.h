#pragma once
// Date-time values and time stamps.
//
// A TDateTime counts days since 30 December 1899; its fraction is the time
// of day, counted away from zero (so -1.25 is 29 December 1899, 06:00). A
// TTimeStamp holds milliseconds since midnight and a day number where
// 1 January of the year 1 is day 1. Years run from 1 to 9999.
//
// Texts follow FormatSettings (ShortDateFormat, LongTimeFormat); errors are
// EConvertError.
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

using TDateTime = double;

struct TTimeStamp {
  int32_t Time = 0;  // milliseconds since midnight
  int32_t Date = 0;  // day number, 1 = 1 January 0001
  bool operator==(const TTimeStamp&) const = default;
};

inline constexpr int32_t DateDelta = 693594;  // the day number of 30 December 1899
inline constexpr int32_t MSecsPerDay = 86400000;

// Milliseconds rounded to the nearest; a time that rounds to midnight moves
// to the next day.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
// Refuses a negative time or one of a day or more, and a day number of 0 or
// less: "'<time>.<date>' is not a valid timestamp".
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// "Invalid argument to date encode" for a day that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value);
// "Invalid argument to time encode" outside 0:00:00.000 to 23:59:59.999.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

struct TDateParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
// The calendar date and the time of day (milliseconds rounded, as for the
// time stamp). Values outside the years 1 to 9999 raise EConvertError.
TDateParts DecodeDateTime(TDateTime value);

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
// The date and, unless the time is midnight, a blank and the time.
std::string DateTimeToStr(TDateTime value);
// A date in the order of ShortDateFormat, its fields separated by the
// format's separator: "'<text>' is not a valid date" otherwise. A year of one
// or two digits falls within 50 years after 1950.
TDateTime StrToDate(std::string_view text);

}  // namespace runtime

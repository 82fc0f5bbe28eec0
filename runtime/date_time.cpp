/*
 * Converts between TDateTime day counts, time stamps, calendar parts and text. Calendar dates go
 * through a day count from 1 January 1970, shifted by kDaysFromYearOneTo1970 and DateDelta into
 * time-stamp day numbers and TDateTime days. Decoding and formatting go through
 * DateTimeToTimeStamp, so they share its millisecond rounding and range check. Texts follow the
 * process-wide FormatSettings, read on each call.
 */
#include "runtime/date_time.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/convert_error.h"
#include "runtime/format_settings.h"

namespace runtime {

namespace {

// Adding this and 1 to a day count from 1970 gives the time-stamp day number, where 1 January 0001
// is day 1.
constexpr int64_t kDaysFromYearOneTo1970 = 719162;  // 1 January 0001 to 1 January 1970

// 1900 is not a leap year; 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12; TryEncodeDate checks it before this runs.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from 1 March, so February and any leap day end the year; January and
  // February count with the year before.
  year -= month <= 2;
  // Floor division, so negative years fall into the right 400-year era of 146097 days.
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  // Days before the month, counted from 1 March: March gives 0, April (153 + 2) / 5 = 31, January
  // (1530 + 2) / 5 = 306.
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  // Takes out the leap days within the era before dividing by 365 to get the year of the era.
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Month index 0 is March: day 31 of the shifted year gives (155 + 2) / 153 = 1, which is April.
  int64_t month_index = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  // Months 1 and 2 belong to the calendar year after the shifted one.
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

std::string Padded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

std::string DateError(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid date";
}

}  // namespace

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // The absolute value is rounded, so a negative value's fraction counts away from zero. Example:
  // -1.25 gives 108000000 ms, hence days 1, Time 21600000 (06:00) and Date 693593.
  long double whole_ms = std::nearbyint(std::fabs(static_cast<long double>(value)) * MSecsPerDay);
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too.
  if (!(whole_ms < static_cast<long double>(MSecsPerDay) * 3652059))
    throw EConvertError("Invalid floating point value for a date");
  auto total = static_cast<int64_t>(whole_ms);
  auto days = static_cast<int32_t>(total / MSecsPerDay);
  TTimeStamp stamp;
  stamp.Time = static_cast<int32_t>(total % MSecsPerDay);
  stamp.Date = DateDelta + (value < 0 ? -days : days);
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  if (stamp.Time < 0 || stamp.Time >= MSecsPerDay || stamp.Date <= 0)
    throw EConvertError("'" + std::to_string(stamp.Time) + "." + std::to_string(stamp.Date) +
                        "' is not a valid timestamp");
  double days = stamp.Date - DateDelta;
  double fraction = static_cast<double>(stamp.Time) / MSecsPerDay;
  // Undoes the away-from-zero rule: days -1 and a quarter day give -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  // Example: 30 December 1899 is -25569 days from 1970; -25569 + 719162 + 1 = 693594, which is
  // DateDelta, so the value is 0.
  int64_t day_number = DaysFromCivil(year, month, day) + kDaysFromYearOneTo1970 + 1;
  value = static_cast<double>(day_number - DateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) throw EConvertError("Invalid argument to date encode");
  return value;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  // Example: 06:00:00.000 is 21600000 ms, a quarter of MSecsPerDay, so 0.25. The largest count,
  // 86399999, fits an int.
  value = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime value = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, value))
    throw EConvertError("Invalid argument to time encode");
  return value;
}

TDateParts DecodeDateTime(TDateTime value) {
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  // Negative values of more than DateDelta days pass the magnitude check but give a day number of
  // 0 or less.
  if (stamp.Date <= 0) throw EConvertError("Invalid floating point value for a date");
  TDateParts parts;
  // Example: Date 693594 gives 693594 - 1 - 719162 = -25569 days from 1970, that is 30 December
  // 1899.
  CivilFromDays(static_cast<int64_t>(stamp.Date) - 1 - kDaysFromYearOneTo1970, parts.Year, parts.Month,
                parts.Day);
  int32_t ms = stamp.Time;
  parts.Hour = ms / 3600000;
  parts.Minute = ms / 60000 % 60;
  parts.Second = ms / 1000 % 60;
  parts.Millisecond = ms % 1000;
  return parts;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  TDateParts parts = DecodeDateTime(value);
  std::string text;
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    // Text in single or double quotes is copied as is; an unclosed quote runs to the end of the
    // format.
    if (c == '"' || c == '\'') {
      std::size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) end = format.size();
      text.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A run counts repeats of the same letter in either case, so "MM" reads as "mm".
    std::size_t run = 1;
    while (i + run < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + run])) == lower)
      ++run;
    bool padded = run >= 2;
    switch (lower) {
      // A run of one or two y gives two digits (2024 gives "24"); three or more give four.
      case 'y': text += run <= 2 ? Padded(parts.Year % 100, 2) : Padded(parts.Year, 4); break;
      case 'm': text += Padded(parts.Month, padded ? 2 : 1); break;
      case 'd': text += Padded(parts.Day, padded ? 2 : 1); break;
      case 'h': text += Padded(parts.Hour, padded ? 2 : 1); break;
      case 'n': text += Padded(parts.Minute, padded ? 2 : 1); break;
      case 's': text += Padded(parts.Second, padded ? 2 : 1); break;
      // One or two z print the milliseconds unpadded; three or more pad to three digits.
      case 'z': text += Padded(parts.Millisecond, run >= 3 ? 3 : 1); break;
      // Example: "yyyy-mm-dd hh:nn" for 7 March 2024 06:05 gives "2024-03-07 06:05".
      default: text.append(format.substr(i, run)); break;
    }
    i += run;
  }
  return text;
}

std::string DateToStr(TDateTime value) { return FormatDateTime(FormatSettings.ShortDateFormat, value); }

std::string TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings.LongTimeFormat, value); }

std::string DateTimeToStr(TDateTime value) {
  std::string text = DateToStr(value);
  // Uses the same rounding as FormatDateTime, so a time that rounds to midnight is left out.
  if (DateTimeToTimeStamp(value).Time != 0) text += " " + TimeToStr(value);
  return text;
}

TDateTime StrToDate(std::string_view text) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.remove_suffix(1);

  std::string order;
  char separator = 0;
  // Order and separator come from ShortDateFormat: "yyyy-mm-dd" gives "ymd" and '-', "dd.mm.yyyy"
  // gives "dmy" and '.'. The separator is the first character that is not y, m or d.
  for (char c : FormatSettings.ShortDateFormat) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == 'y' || lower == 'm' || lower == 'd') {
      if (order.find(lower) == std::string::npos) order += lower;
    } else if (separator == 0) {
      separator = c;
    }
  }
  // A format that lacks one of the parts refuses every text.
  if (order.size() != 3 || separator == 0) throw EConvertError(DateError(text));

  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t end = trimmed.find(separator, start);
    // With npos, substr takes the rest of the text as the last field.
    fields.push_back(trimmed.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Exactly two separators: "2024-3-7" gives three fields, "2024-03" gives two and is refused.
  if (fields.size() != 3) throw EConvertError(DateError(text));

  int year = 0, month = 0, day = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    std::string_view field = fields[k];
    // At most four digits keeps a field at 9999 or below, so the digit loop cannot overflow.
    if (field.empty() || field.size() > 4) throw EConvertError(DateError(text));
    int number = 0;
    for (char c : field) {
      if (c < '0' || c > '9') throw EConvertError(DateError(text));
      number = number * 10 + (c - '0');
    }
    // "24" gives 2024, "75" gives 1975; a year written with three or four digits, such as "024",
    // is taken as is.
    if (order[k] == 'y') year = field.size() <= 2 ? (number < 50 ? 2000 + number : 1900 + number) : number;
    if (order[k] == 'm') month = number;
    if (order[k] == 'd') day = number;
  }
  TDateTime value = 0;
  // The calendar check refuses days that do not exist, such as "2023-02-29".
  if (!TryEncodeDate(year, month, day, value)) throw EConvertError(DateError(text));
  return value;
}

}  // namespace runtime

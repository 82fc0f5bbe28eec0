/*
 * Converts between each date and time field's stored value and TDateTime through the time stamp.
 * ReadDateTime and WriteDateTime form the virtual pair each class overrides. AsDateTime,
 * AsVariant, GetText and SetAsDateTime in TDateTimeField go only through that pair, so the derived
 * classes change only the stored format and the default text. A null value reads as 0, as a null
 * variant or as an empty text.
 */
#include "runtime/data/date_time_fields.h"

#include <cmath>

namespace runtime {

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType data_type) : TField(owner, data_type) {}

bool TDateTimeField::ReadDateTime(TDateTime& value) const {
  double milliseconds = 0;
  if (!GetData(&milliseconds)) return false;
  // The value is rounded to whole milliseconds before the split: 176,400,000 gives day 2 and
  // 3,600,000 milliseconds into that day.
  const auto whole = static_cast<int64_t>(std::llround(milliseconds));
  value = TimeStampToDateTime({static_cast<int32_t>(whole % MSecsPerDay),
                               static_cast<int32_t>(whole / MSecsPerDay)});
  return true;
}

void TDateTimeField::WriteDateTime(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  const double milliseconds = static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
  SetData(&milliseconds);
}

TDateTime TDateTimeField::AsDateTime() const {
  TDateTime value = 0;
  // A null value and a stored 0 both give 0 here; IsNull tells them apart.
  return ReadDateTime(value) ? value : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) { WriteDateTime(value); }

Variant TDateTimeField::AsVariant() const {
  TDateTime value = 0;
  return ReadDateTime(value) ? Variant::FromDate(value) : Variant::Null();
}

std::string TDateTimeField::GetText(bool display_text) const {
  TDateTime value = 0;
  if (!ReadDateTime(value)) return std::string();
  // DisplayFormat applies only to display text; edit text and AsString always use the class's
  // DefaultText.
  if (display_text && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), value);
  return DefaultText(value);
}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}

bool TDateField::ReadDateTime(TDateTime& value) const {
  int32_t day = 0;
  if (!GetData(&day)) return false;
  // The time of day is 0, so a date reads as midnight of its day.
  value = TimeStampToDateTime({0, day});
  return true;
}

void TDateField::WriteDateTime(TDateTime value) {
  // Only the day of the time stamp is kept, so any time of day in `value` is dropped.
  const int32_t day = DateTimeToTimeStamp(value).Date;
  SetData(&day);
}

void TDateField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
  } else {
    SetAsDateTime(StrToDate(value));
  }
}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

bool TTimeField::ReadDateTime(TDateTime& value) const {
  int32_t milliseconds = 0;
  if (!GetData(&milliseconds)) return false;
  // The stored milliseconds are paired with the day DateDelta, so only the time of day comes from
  // the row.
  value = TimeStampToDateTime({milliseconds, DateDelta});
  return true;
}

void TTimeField::WriteDateTime(TDateTime value) {
  const int32_t milliseconds = DateTimeToTimeStamp(value).Time;
  SetData(&milliseconds);
}

}  // namespace runtime

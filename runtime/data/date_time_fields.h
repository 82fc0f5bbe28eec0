#pragma once
// Date and time fields. Native values: TDateField the 32-bit day number of
// the time stamp (1 = 1 January 0001), TTimeField the 32-bit milliseconds
// since midnight, TDateTimeField a double count of milliseconds (days times
// 86,400,000 plus the milliseconds of the day). Texts use DisplayFormat when
// set, else the locale's date and time formats.
#include "runtime/data/field.h"
#include "runtime/date_time.h"

namespace runtime {

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner = nullptr, TFieldType data_type = ftDateTime);

  int DataSize() const override { return 8; }

  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  std::string AsString() const override { return GetText(false); }
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  Variant AsVariant() const override;
  std::string GetText(bool display_text) const override;

 protected:
  void SetVarValue(const Variant& value) override { SetAsDateTime(value.ToDateTime()); }
  // The stored value as a date-time; false when null.
  virtual bool ReadDateTime(TDateTime& value) const;
  virtual void WriteDateTime(TDateTime value);
  // The text without DisplayFormat.
  virtual std::string DefaultText(TDateTime value) const { return DateTimeToStr(value); }
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner = nullptr);

  int DataSize() const override { return 4; }
  void SetAsString(const std::string& value) override;

 protected:
  bool ReadDateTime(TDateTime& value) const override;
  void WriteDateTime(TDateTime value) override;
  std::string DefaultText(TDateTime value) const override { return DateToStr(value); }
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner = nullptr);

  int DataSize() const override { return 4; }

 protected:
  bool ReadDateTime(TDateTime& value) const override;
  void WriteDateTime(TDateTime value) override;
  std::string DefaultText(TDateTime value) const override { return TimeToStr(value); }
};

}  // namespace runtime

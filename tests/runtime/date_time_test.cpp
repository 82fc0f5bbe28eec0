// Dates: the day counts of both forms, the calendar, the texts in the
// locale's formats and the refusals.
#include <gtest/gtest.h>

#include "runtime/convert_error.h"
#include "runtime/date_time.h"
#include "runtime/format_settings.h"

namespace runtime {
namespace {

class DateTimeTest : public ::testing::Test {
 protected:
  void TearDown() override { FormatSettings = TFormatSettings{}; }
};

TEST_F(DateTimeTest, TimeStampsAndDateTimesCountFromTheirOwnFirstDays) {
  const struct {
    TDateTime value;
    TTimeStamp stamp;
  } cases[] = {
      {0.0, {0, 693594}},
      {1.75, {64800000, 693595}},
      {-1.25, {21600000, 693593}},
      {-693593.0, {0, 1}},
      {45000.5, {43200000, 738594}},
  };
  // Each case is checked in both directions. The time part is milliseconds into the day: 1.75
  // gives 0.75 × 86400000 = 64800000. For -1.25 the day part is -1 and the quarter counts forward
  // as 21600000 ms, so a negative value still has a non-negative time.
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToTimeStamp(c.value), c.stamp) << c.value;
    EXPECT_EQ(TimeStampToDateTime(c.stamp), c.value) << c.value;
  }
  // The fraction is just short of one day; rounding to whole milliseconds carries it into the next
  // day with a time of 0.
  EXPECT_EQ(DateTimeToTimeStamp(0.99999999999), (TTimeStamp{0, 693595}));
}

TEST_F(DateTimeTest, AnInvalidTimeStampIsRefusedByName) {
  // Refused are a date of 0, a negative time and a time equal to a full day of milliseconds.
  const TTimeStamp refused[] = {{0, 0}, {-1, 5}, {MSecsPerDay, 5}};
  for (const TTimeStamp& stamp : refused) EXPECT_THROW(TimeStampToDateTime(stamp), EConvertError);
  try {
    TimeStampToDateTime({5, 0});
  } catch (const EConvertError& error) {
    // The message writes the first field of the stamp, the time, then a point and the date.
    EXPECT_STREQ(error.what(), "'5.0' is not a valid timestamp");
  }
}

TEST_F(DateTimeTest, CalendarDatesEncodeAndDecodeAcrossTheWholeRange) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1858, 11, 17), -15018);
  // 18 hours is three quarters of a day, so the fraction is .75.
  EXPECT_EQ(EncodeDate(2000, 2, 29) + EncodeTime(18, 0, 0, 0), 36585.75);
  for (TDateTime value : {-693593.0, -15018.0, 0.0, 36585.75, 2958465.0}) {
    TDateParts parts = DecodeDateTime(value);
    EXPECT_EQ(EncodeDate(parts.Year, parts.Month, parts.Day) +
                  EncodeTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond),
              value);
  }
  TDateParts last = DecodeDateTime(2958465.0);
  // Decoding the highest value checked gives the date 9999-12-31.
  EXPECT_EQ(last.Year * 10000 + last.Month * 100 + last.Day, 99991231);
  TDateTime unused = 0;
  // 1900 is divisible by 100 but not by 400, so it is no leap year and has no February 29.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, unused));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, unused));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, unused));
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
}

TEST_F(DateTimeTest, TextsFollowTheLocaleFormats) {
  TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 45);
  EXPECT_EQ(DateToStr(value), "2024-03-05");
  EXPECT_EQ(TimeToStr(value), "07:08:09");
  EXPECT_EQ(DateTimeToStr(value), "2024-03-05 07:08:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
  // Single letters print without padding, zzz gives three-digit milliseconds (045), and text in
  // single or double quotes is copied as it stands.
  EXPECT_EQ(FormatDateTime("d.m.yy h:n:s.zzz 'at' \"x\"", value), "5.3.24 7:8:9.045 at x");
  FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  EXPECT_EQ(DateToStr(value), "05.03.2024");
  // Blanks around the text are skipped and single-digit day and month are read.
  EXPECT_EQ(StrToDate(" 5.3.2024 "), EncodeDate(2024, 3, 5));
  // A two-digit year of 49 is read as 2049, while 50 in the next line becomes 1950.
  EXPECT_EQ(StrToDate("5.3.49"), EncodeDate(2049, 3, 5));
  EXPECT_EQ(StrToDate("5.3.50"), EncodeDate(1950, 3, 5));
}

TEST_F(DateTimeTest, TextThatIsNoDateIsRefused) {
  // Refused are an empty text, a missing day, an impossible day, a trailing time, a letter and an
  // empty part; each message quotes the input.
  for (const char* text : {"", "2024-03", "2024-02-30", "2024-03-05 10:00", "x-1-1", "2024--1"}) {
    try {
      StrToDate(text);
      ADD_FAILURE() << text;
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid date");
    }
  }
}

}  // namespace
}  // namespace runtime

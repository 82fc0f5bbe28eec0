// Variants: the type code each value carries, the conversions between kinds
// with their errors, references read through, arrays copied with the value.
#include <gtest/gtest.h>

#include <string>

#include "runtime/format_settings.h"
#include "runtime/safe_array.h"
#include "runtime/variant.h"
#include "runtime/variant_error.h"

namespace runtime {
namespace {

// Resetting the global FormatSettings both before and after each test keeps a separator changed by
// one test from reaching the others.
class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { FormatSettings = TFormatSettings{}; }
  void TearDown() override { FormatSettings = TFormatSettings{}; }
};

TEST_F(VariantTest, EachValueCarriesItsOleTypeCode) {
  // The expected codes follow the OLE VARTYPE numbering. 256 lies outside it and marks 8-bit text.
  // An array adds 0x2000 to its element code, so a byte array is 0x2000 | 17 = 0x2011.
  const std::pair<Variant, TVarType> cases[] = {
      {Variant(), 0},
      {Variant::Null(), 1},
      {Variant(int16_t{1}), 2},
      {Variant(1), 3},
      {Variant(1.5f), 4},
      {Variant(1.5), 5},
      {Variant(Currency::FromRaw(15000)), 6},
      {Variant::FromDate(1.5), 7},
      {Variant(u"w"), 8},
      {Variant(true), 11},
      {Variant(int8_t{1}), 16},
      {Variant(uint8_t{1}), 17},
      {Variant(uint16_t{1}), 18},
      {Variant(uint32_t{1}), 19},
      {Variant(int64_t{1}), 20},
      {Variant(uint64_t{1}), 21},
      {Variant("text"), 256},
      {Variant(SafeArray(varVariant, {{0, 2}})), 0x200C},
      {Variant(SafeArray(varByte, {{0, 2}})), 0x2011},
  };
  for (const auto& [value, code] : cases) EXPECT_EQ(value.VarType(), code) << VarTypeName(code);
}

TEST_F(VariantTest, NumbersConvertBetweenKindsRoundingHalvesToEven) {
  // Conversions to integers round halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5
  // gives -2.
  EXPECT_EQ(Variant(2.5).ToInt32(), 2);
  EXPECT_EQ(Variant(3.5).ToInt32(), 4);
  EXPECT_EQ(Variant(-2.5).ToInt64(), -2);
  // Currency keeps four decimals in its raw integer. Raw 123456 is 12.3456, and raw 125000 is
  // 12.5, which rounds to the even 12.
  EXPECT_EQ(Variant(Currency::FromRaw(123456)).ToDouble(), 12.3456);
  EXPECT_EQ(Variant(Currency::FromRaw(125000)).ToInt32(), 12);
  // 12.34567 times 10000 is 123456.7, which rounds to raw 123457.
  EXPECT_EQ(Variant(12.34567).ToCurrency().Raw(), 123457);
  // True converts to -1, not 1; an empty variant gives 0 and empty text.
  EXPECT_EQ(Variant(true).ToInt32(), -1);
  EXPECT_EQ(Variant(uint8_t{200}).ToInt32(), 200);
  EXPECT_EQ(Variant().ToInt32(), 0);
  EXPECT_EQ(Variant().ToString(), "");
}

TEST_F(VariantTest, TextsConvertByTheLocalesDecimalSeparator) {
  EXPECT_EQ(Variant(" 42 ").ToInt32(), 42);
  EXPECT_EQ(Variant("2.5").ToDouble(), 2.5);
  // The text is parsed as a number and then rounded, so 7.5 goes to the even 8.
  EXPECT_EQ(Variant("7.5").ToInt32(), 8);
  EXPECT_TRUE(Variant("TRUE").ToBoolean());
  EXPECT_FALSE(Variant(u"false").ToBoolean());
  EXPECT_EQ(Variant(2.5).ToString(), "2.5");
  // The separator governs both parsing and formatting; once it is a comma, text with a point no
  // longer parses.
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(Variant("2,5").ToDouble(), 2.5);
  EXPECT_EQ(Variant(2.5).ToString(), "2,5");
  EXPECT_EQ(Variant(Currency::FromRaw(-5000)).ToString(), "-0,5");
  EXPECT_THROW(Variant("2.5").ToDouble(), EVariantError);
}

TEST_F(VariantTest, TextOfDatesBooleansAndWideText) {
  // The fraction is the time of day, so 0.75 of a day is 18 hours; a whole number prints with no
  // time.
  EXPECT_EQ(Variant::FromDate(45000.75).ToString(), "2023-03-15 18:00:00");
  EXPECT_EQ(Variant::FromDate(45000).ToString(), "2023-03-15");
  EXPECT_EQ(Variant(false).ToString(), "False");
  EXPECT_EQ(Variant(u"\u00e9t\u00e9").ToString(), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Variant("\xC3\xA9").ToWideString(), u"\u00e9");
  EXPECT_EQ(Variant("2023-03-15").ToDateTime(), 45000);
}

TEST_F(VariantTest, WhatCannotBeConvertedIsRefusedWithBothTypeNames) {
  // 3e9 fails only because it exceeds the 32-bit range; each message names the source kind and
  // Integer.
  const std::pair<Variant, std::string> cases[] = {
      {Variant::Null(), "Could not convert variant of type (Null) into type (Integer)"},
      {Variant("12x"), "Could not convert variant of type (String) into type (Integer)"},
      {Variant(SafeArray(varVariant, {{0, 1}})),
       "Could not convert variant of type (Array Variant) into type (Integer)"},
      {Variant(3e9), "Could not convert variant of type (Double) into type (Integer)"},
  };
  for (const auto& [value, message] : cases) {
    try {
      value.ToInt32();
      ADD_FAILURE() << message;
    } catch (const EVariantError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  // Null refuses conversion to text, unlike Empty, which gives "".
  EXPECT_THROW(Variant::Null().ToString(), EVariantError);
}

TEST_F(VariantTest, AReferenceIsReadThroughAndSeesTheHoldersLaterValue) {
  // The reference holds a pointer to flag, so what the variant reads is flag's current value;
  // Dereference drops varByRef from the type code.
  int16_t flag = 0;
  Variant boolean = Variant::ByRef(varBoolean, &flag);
  EXPECT_EQ(boolean.VarType(), varBoolean | varByRef);
  EXPECT_FALSE(boolean.ToBoolean());
  flag = -1;
  EXPECT_TRUE(boolean.ToBoolean());
  EXPECT_EQ(boolean.Dereference().VarType(), varBoolean);

  Variant inner(u"wide");
  Variant nested = Variant::ByRef(varVariant, &inner);
  EXPECT_EQ(nested.ToString(), "wide");
  EXPECT_EQ(nested.Dereference().VarType(), varOleStr);

  SafeArray array(varInteger, {{1, 2}});
  Variant by_reference = Variant::ByRef(varArray | varInteger, &array);
  EXPECT_TRUE(by_reference.IsArray());
  EXPECT_EQ(by_reference.ArrayValue(), &array);
}

TEST_F(VariantTest, CopyingAVariantCopiesItsArray) {
  Variant original(SafeArray(varVariant, {{0, 1}}));
  const int32_t at[] = {0};
  original.ArrayValue()->PutElement(at, Variant("before"));
  // The copy gets its own array, so the later write to the original misses it; a move hands over
  // the storage, so moved sees "after".
  Variant copy = original;
  original.ArrayValue()->PutElement(at, Variant("after"));
  EXPECT_EQ(copy.ArrayValue()->GetElement(at).ToString(), "before");
  Variant moved = std::move(original);
  EXPECT_EQ(moved.ArrayValue()->GetElement(at).ToString(), "after");
}

}  // namespace
}  // namespace runtime

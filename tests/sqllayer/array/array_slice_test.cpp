// Array columns on the real server: slices written raw and read as variant
// arrays, variant arrays written and read back raw, the dimension checks and
// the limits of the slice buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/vd_errors.h"
#include "runtime/date_time.h"
#include "sqllayer/array/vd_array.h"
#include "sqllayer/array/slice_conversion.h"
#include "sqllayer/array/variant_array_walk.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/hex_text.h"
#include "tests/support/sql/recording_client.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqllayer {
namespace {

using sqltest::Hex;

using runtime::Variant;
using sqltest::SqlTestSession;

// Lays the values' bytes side by side in host byte order, as a raw slice holds them;
// Bytes<int16_t>({1, 2}) yields four bytes.
template <class T>
std::string Bytes(std::initializer_list<T> values) {
  std::string bytes;
  for (T value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  return bytes;
}

// Builds a one-dimensional array of variants from lower to lower + n - 1. With the default lower
// bound, three values fill indices 1 to 3, matching columns declared without a lower bound.
Variant OneDimension(std::vector<Variant> values, int32_t lower = 1) {
  Variant array;
  const TArrayBounds bounds{lower, lower + static_cast<int32_t>(values.size()) - 1};
  CreateVariantArray({&bounds, 1}, runtime::varVariant, 1, array);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int32_t index = lower + static_cast<int32_t>(i);
    PutArrayElement(array, values[i], {&index, 1});
  }
  return array;
}

// Reads one element, giving one index per dimension.
Variant At(const Variant& array, std::initializer_list<int32_t> indices) {
  return GetArrayElement(array, std::span<const int32_t>(indices.begin(), indices.size()));
}

class ArraySliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    // Text slices pass unchanged on a NONE connection; the server refuses
    // slices of text elements on a UTF8 connection ("String right
    // truncation").
    session_ = std::make_unique<SqlTestSession>(sqltest::CreateDatabase(folder_.Path() / "a.fdb"), "NONE",
                                                sqltest::RecordingClient::Path());
    // Only AS2's second dimension has a declared lower bound; every other dimension runs from 1.
    // The single row with ID 1 is the one that all later updates and selects aim at.
    session_->ExecuteImmediate(
        "CREATE TABLE A (ID INTEGER, AI INTEGER[3], AS2 SMALLINT[2,0:1], AN NUMERIC(4,2)[3], AN9 NUMERIC(9,3)[2], "
        "AN18 NUMERIC(18,4)[2], AF FLOAT[3], AD DOUBLE PRECISION[2], ADT DATE[2], ATM TIME[2], ATS TIMESTAMP[2], "
        "AC CHAR(3)[2], AV VARCHAR(5)[3], AVW VARCHAR(5)[2] CHARACTER SET WIN1251, AB BOOLEAN[2])");
    session_->Commit();
    session_->ExecuteImmediate("INSERT INTO A (ID) VALUES (1)");
    session_->Commit();
  }

  // Reads the column's array description through the session's connection and transaction; an
  // unknown column raises EVdServerError.
  TVdArray ArrayOf(const std::string& column) {
    return TVdArray(session_->Database().GetClientLibrary(), nullptr, session_->Database().DBHandleAddress(),
                      session_->Transaction().TRHandleAddress(), "A", column);
  }
  // Stores the identifier in the row and returns it as the row holds it.
  ISC_QUAD Store(const std::string& column, ISC_QUAD id) {
    session_->ExecuteImmediate("UPDATE A SET " + column + " = ? WHERE ID = 1", {id});
    return session_->QueryId("SELECT " + column + " FROM A WHERE ID = 1");
  }
  // Writes the raw bytes through the session helper, stores the new identifier in the row and lets
  // TVdArray convert the slice, so only the reading direction is under test.
  Variant ReadRaw(const std::string& column, const std::string& raw) {
    ISC_QUAD id = Store(column, session_->PutArraySlice("A", column, raw));
    return ArrayOf(column).ReadSlice(&id, session_->Database().DBHandleAddress(),
                                     session_->Transaction().TRHandleAddress());
  }
  // In the writing direction, TVdArray encodes the value and fills id. The bytes are then fetched
  // raw at the column's full slice size, so slots the value didn't reach show as well.
  std::string WriteValue(const std::string& column, const Variant& value) {
    TVdArray array = ArrayOf(column);
    ISC_QUAD id{};
    array.WriteSliceFromValue(value, &id, session_->Database().DBHandleAddress(),
                              session_->Transaction().TRHandleAddress());
    return session_->GetArraySlice("A", column, Store(column, id), static_cast<std::size_t>(array.SliceSize()));
  }

  testsupport::ScratchFolder folder_;
  sqltest::RecordingClient recording_;
  std::unique_ptr<SqlTestSession> session_;
};

TEST_F(ArraySliceTest, RawSlicesReadAsVariantArraysOfTheColumnsBounds) {
  // The result is an array of variants whose elements keep their own kind, here varInteger.
  Variant ai = ReadRaw("AI", Bytes<int32_t>({7, -2, 3}));
  EXPECT_EQ(ai.VarType(), runtime::varArray | runtime::varVariant);
  EXPECT_EQ(At(ai, {1}).ToInt32(), 7);
  EXPECT_EQ(At(ai, {3}).VarType(), runtime::varInteger);

  // In a two-dimensional slice the last dimension varies fastest: the four shorts land at (1,0),
  // (1,1), (2,0) and (2,1).
  Variant as2 = ReadRaw("AS2", Bytes<int16_t>({10, 11, 20, 21}));
  EXPECT_EQ(ArrayStorageOf(as2)->LowBound(2), 0);
  for (auto [i, j, expected] : {std::tuple{1, 0, 10}, {1, 1, 11}, {2, 0, 20}, {2, 1, 21}}) {
    EXPECT_EQ(At(as2, {i, j}).ToInt32(), expected) << i << "," << j;
    EXPECT_EQ(At(as2, {i, j}).VarType(), runtime::varSmallint);
  }

  struct Scaled {
    const char* column;
    std::string raw;
    double first;
  };
  // A scaled numeric stores an integer divided by ten to the scale: 1234 in NUMERIC(4,2) is 12.34,
  // and 123456 in NUMERIC(9,3) is 123.456. Floats and doubles pass through as they are.
  for (const Scaled& c : {Scaled{"AN", Bytes<int16_t>({1234, -5, 0}), 12.34},
                          Scaled{"AN9", Bytes<int32_t>({123456, 0}), 123.456},
                          Scaled{"AN18", Bytes<int64_t>({123456789, 0}), 12345.6789},
                          Scaled{"AF", Bytes<float>({1.5f, -2.25f, 0}), 1.5},
                          Scaled{"AD", Bytes<double>({2.5, -1e10}), 2.5}}) {
    EXPECT_DOUBLE_EQ(At(ReadRaw(c.column, c.raw), {1}).ToDouble(), c.first) << c.column;
  }
  EXPECT_DOUBLE_EQ(At(ReadRaw("AN", Bytes<int16_t>({1234, -5, 0})), {2}).ToDouble(), -0.05);
  EXPECT_DOUBLE_EQ(At(ReadRaw("AF", Bytes<float>({1.5f, -2.25f, 0})), {2}).ToDouble(), -2.25);

  // Dates count days from 17 November 1858, times 1/10000 seconds.
  const uint32_t noon_and_a_bit = (12 * 3600 + 30 * 60 + 5) * 10000 + 70;
  Variant adt = ReadRaw("ADT", Bytes<int32_t>({51544, 0}));
  EXPECT_EQ(At(adt, {1}).VarType(), runtime::varDate);
  EXPECT_DOUBLE_EQ(At(adt, {1}).ToDateTime(), runtime::EncodeDate(2000, 1, 1));
  EXPECT_DOUBLE_EQ(At(adt, {2}).ToDateTime(), runtime::EncodeDate(1858, 11, 17));
  // noon_and_a_bit is 45005 seconds times 10000 plus 70, that is 12:30:05 and 7 milliseconds.
  // EXPECT_NEAR allows for the fraction of a day not being exact in a double.
  EXPECT_NEAR(At(ReadRaw("ATM", Bytes<uint32_t>({noon_and_a_bit, 0})), {1}).ToDateTime(),
              runtime::EncodeTime(12, 30, 5, 7), 1e-10);
  // The second timestamp lies 21504 days before day 0 at 432000000 ten-thousandths, that is 43200
  // seconds or noon. Its expected value is that day's own number minus 0.5.
  Variant ats = ReadRaw("ATS", Bytes<int32_t>({51544, static_cast<int32_t>(noon_and_a_bit), -21504, 432000000}));
  EXPECT_NEAR(At(ats, {1}).ToDateTime(), runtime::EncodeDate(2000, 1, 1) + runtime::EncodeTime(12, 30, 5, 7), 1e-9);
  EXPECT_DOUBLE_EQ(At(ats, {2}).ToDateTime(), runtime::EncodeDate(1800, 1, 1) - 0.5);

  // Text: fixed elements by their own bytes, varying ones up to their NUL.
  Variant ac = ReadRaw("AC", "ab xyz");
  EXPECT_EQ(At(ac, {1}).ToString(), "ab ");
  EXPECT_EQ(At(ac, {2}).ToString(), "xyz");
  // Each VARCHAR(5) element takes seven bytes of the 21-byte slice, and its text stops at the
  // first NUL, so an all-zero element reads as empty text.
  Variant av = ReadRaw("AV", std::string("ab\0\0\0\0\0cdefg\0\0\0\0\0\0\0\0", 21));
  EXPECT_EQ(At(av, {1}).ToString(), "ab");
  EXPECT_EQ(At(av, {2}).ToString(), "cdefg");
  EXPECT_EQ(At(av, {3}).ToString(), "");

  TVdArray ab = ArrayOf("AB");
  // BOOLEAN has no element kind the conversion knows, so its elements come back Empty whatever the
  // bytes hold.
  EXPECT_EQ(ab.ElementKind(), runtime::ftUnknown);
  Variant booleans = ReadRaw("AB", std::string("\1\0", 2));
  EXPECT_TRUE(At(booleans, {1}).IsEmpty());

  // A row without an array reads as Null elements.
  ISC_QUAD none{};
  // A zero identifier means no array is stored, and the read still gives an array whose elements
  // are Null.
  Variant nulls = ArrayOf("AI").ReadSlice(&none, session_->Database().DBHandleAddress(),
                                          session_->Transaction().TRHandleAddress());
  EXPECT_TRUE(At(nulls, {2}).IsNull());
}

TEST_F(ArraySliceTest, VariantArraysAreWrittenInTheColumnsOwnEncoding) {
  struct Case {
    const char* column;
    Variant value;
    const char* expected;
  };
  // Each expected string is the column's whole slice read back raw, so slots beyond the value's
  // elements appear too. For example, AI gets two values for three slots, the second given as
  // text.
  const Case cases[] = {
      {"AV", OneDimension({"ab", Variant(), Variant::Null()}), "61 62 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"AF", OneDimension({1.5, Variant::Null(), -2}), "00 00 C0 3F 00 00 00 00 00 00 00 C0"},
      {"AN", OneDimension({12.34, 0.125, 0.135}), "D2 04 0C 00 0E 00"},
      {"AN9", OneDimension({-1.5, 123.4564}), "24 FA FF FF 40 E2 01 00"},
      {"AN18", OneDimension({12345.6789, Variant::Null()}), "15 CD 5B 07 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"AI", OneDimension({1, "2"}), "01 00 00 00 02 00 00 00 00 00 00 00"},
      {"AC", OneDimension({"ab", "xyz"}), "61 62 20 78 79 7A"},  // padded with a blank, as the server pads
      {"ATM", OneDimension({Variant::FromDate(runtime::EncodeTime(12, 30, 5, 7))}), "16 38 D3 1A 00 00 00 00"},
      {"ADT", OneDimension({Variant::FromDate(runtime::EncodeDate(2000, 1, 1)), Variant::Null()}),
       "58 C9 00 00 00 00 00 00"},
      {"AB", OneDimension({true, false}), "00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(WriteValue(c.column, c.value)), c.expected) << c.column;
  }
  // After the commit the server's own element reads must agree with what was written.
  session_->Commit();
  const auto rows = session_->QueryText("SELECT AV[1], AN[1], AI[2] FROM A");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (sqltest::SqlRow{"ab", "12.34", "2"}));

  // A two-dimensional column takes a one-dimensional value from its start;
  // a value that is no array writes zeros.
  EXPECT_EQ(Hex(WriteValue("AS2", OneDimension({5, 6, 7}))), "05 00 06 00 07 00 00 00");
  // Three 32-bit slots make 12 bytes.
  EXPECT_EQ(Hex(WriteValue("AI", Variant(42))), "00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(ArraySliceTest, WhatDoesNotFitRaisesBeforeAnythingIsSent) {
  struct Case {
    const char* column;
    Variant value;
    int code;
    const char* text;
  };
  Variant two_dimensions;
  const TArrayBounds bounds[] = {{1, 1}, {1, 1}};
  CreateVariantArray(bounds, runtime::varVariant, 2, two_dimensions);
  // Each value breaks a limit: six characters for VARCHAR(5), four for CHAR(3), four values for
  // three slots, and 400.0, which at scale 2 needs 40000, beyond NUMERIC(4,2). A two-dimensional
  // value for a one-dimensional column gives code 60 instead.
  const Case cases[] = {
      {"AV", OneDimension({"abcdef"}), 33, "Invalid data conversion."},
      {"AC", OneDimension({"abcd"}), 33, "Invalid data conversion."},
      {"AI", OneDimension({1, 2, 3, 4}), 33, "Invalid data conversion."},
      {"AN", OneDimension({400.0}), 33, "Invalid data conversion."},
      {"AI", two_dimensions, 60, "Dimension 2 don't exist in \"A.AI\" "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // The recorder is cleared for each case, so the zero count below shows that the check runs
    // before any put-slice call.
    recording_.Reset();
    try {
      WriteValue(c.column, c.value);
      ADD_FAILURE() << "no error";
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(error.ErrorCode(), c.code);
      EXPECT_STREQ(error.what(), c.text);
    }
    EXPECT_EQ(recording_.CallCount("isc_array_put_slice"), 0);
  }
}

TEST_F(ArraySliceTest, DimensionsAndSliceSizes) {
  TVdArray as2 = ArrayOf("AS2");
  EXPECT_EQ(as2.DimensionCount(), 2);
  // DimensionBounds packs the lower bound into the low 16 bits and the upper into the high 16
  // bits, so 1..2 gives 1 | (2 << 16).
  EXPECT_EQ(as2.DimensionBounds(0), 1 | (2 << 16));
  EXPECT_EQ(as2.DimensionBounds(1), 0 | (1 << 16));
  // 2 × 2 shorts of 2 bytes each make 8 bytes; AV's three 7-byte elements make 21.
  EXPECT_EQ(as2.SliceSize(), 8);
  EXPECT_EQ(ArrayOf("AV").SliceSize(), 21);
  EXPECT_EQ(ArrayOf("AN").Decimals(), 2);
  EXPECT_EQ(ArrayOf("ATS").ElementKind(), runtime::ftDateTime);
  // Dimensions count from 0, so 2 is past AS2's two dimensions and -1 lies before them; both raise
  // code 60 with the index as given.
  for (int32_t index : {2, -1}) {
    try {
      as2.DimensionBounds(index);
      ADD_FAILURE() << "no error";
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(error.ErrorCode(), 60);
      EXPECT_EQ(std::string(error.what()), "Dimension " + std::to_string(index) + " don't exist in \"A.AS2\" ");
    }
  }
  EXPECT_THROW(ArrayOf("NO_SUCH_COLUMN"), dbclient::EVdServerError);
  // A failed slice call raises the server's error.
  ISC_QUAD id = Store("AI", session_->PutArraySlice("A", "AI", Bytes<int32_t>({1, 2, 3})));
  TVdArray ai = ArrayOf("AI");
  // The recorder makes the get-slice call fail with a lock-conflict status, and ReadSlice must
  // raise that as EVdServerError.
  recording_.FailCall("isc_array_get_slice", {isc_arg_gds, isc_lock_conflict, isc_arg_end});
  EXPECT_THROW(ai.ReadSlice(&id, session_->Database().DBHandleAddress(),
                                       session_->Transaction().TRHandleAddress()),
               dbclient::EVdServerError);
}

// An array field as the next layer keeps it: its data begins with the
// identifier.
class FieldData : public TArrayFieldAccess {
 public:
  // The bytes start zeroed and the field starts Null. GetNativeData reports false while the field
  // is Null, and SetNativeData copies exactly DataSize bytes and clears Null.
  explicit FieldData(int32_t size) : data_(static_cast<std::size_t>(size), '\0') {}
  int32_t DataSize() const override { return static_cast<int32_t>(data_.size()); }
  bool GetNativeData(void* buffer) const override {
    if (null_) return false;
    std::memcpy(buffer, data_.data(), data_.size());
    return true;
  }
  void SetNativeData(const void* buffer) override {
    std::memcpy(data_.data(), buffer, data_.size());
    null_ = false;
  }
  bool null_ = true;
  std::vector<char> data_;
};

TEST_F(ArraySliceTest, FieldsTakeTheirNewIdentifierAndReadTheirSlice) {
  TVdArray as2 = ArrayOf("AS2");
  FieldData field(8);
  as2.WriteFieldSlice(OneDimension({1, 2, 3, 4}), field, session_->Database().DBHandleAddress(),
                      session_->Transaction().TRHandleAddress());
  ASSERT_FALSE(field.null_);
  ISC_QUAD id;
  // WriteFieldSlice puts the new identifier at the start of the field's data. It is stored in the
  // row, and the row's own identifier is copied back before the read.
  std::memcpy(&id, field.data_.data(), sizeof id);
  const ISC_QUAD stored = Store("AS2", id);
  std::memcpy(field.data_.data(), &stored, sizeof stored);
  Variant value = as2.ReadFieldSlice(field, session_->Database().DBHandleAddress(),
                                     session_->Transaction().TRHandleAddress());
  // The four values fill AS2 in the order (1,0), (1,1), (2,0), (2,1), so (2,1) holds 4.
  EXPECT_EQ(At(value, {2, 1}).ToInt32(), 4);
  // A column of fewer than 8 bytes still gives the identifier its room.
  FieldData null_field(4);
  // A Null field of only four bytes still yields a full eight-byte identifier of zeros.
  EXPECT_EQ(ArrayOf("AB").ReadFieldArrayId(null_field), std::vector<char>(8, '\0'));
}

TEST_F(ArraySliceTest, ADateTheCalendarRejectsReadsAsEmpty) {
  // Day 51544 is 1 January 2000; day 3,000,000 lies in the year 10071.
  std::string slice = Bytes<int32_t>({51544, 3000000});
  slice += '\0';
  TVdArray adt = ArrayOf("ADT");
  // The conversion works from the shared SliceConversionState: Start points at the raw elements,
  // and Kind, Descriptor and ClientLibrary say how to decode them. DecodeSliceElement then runs
  // for each element in walk order.
  TSliceConversionState& state = SliceConversionState;
  state = TSliceConversionState{};
  state.Start = slice.data();
  state.Kind = adt.ElementKind();
  state.Descriptor = adt.ArrayDescriptor();
  state.ClientLibrary = &session_->Database().GetClientLibrary();
  Variant value;
  const TArrayBounds bounds{1, 2};
  CreateVariantArray({&bounds, 1}, runtime::varVariant, 1, value);
  UpdateEachArrayElement(value, DecodeSliceElement);
  EXPECT_DOUBLE_EQ(At(value, {1}).ToDateTime(), runtime::EncodeDate(2000, 1, 1));
  EXPECT_TRUE(At(value, {2}).IsEmpty());
}

TEST_F(ArraySliceTest, TwoThreadsConvertSlicesAtOnce) {
  // Committing first lets the threads' own connections see the table and its row.
  session_->Commit();
  const std::string name = session_->Database().GetDatabaseName();
  std::vector<std::string> failures(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      SqlTestSession own(name, "NONE");
      TVdArray an(own.Database().GetClientLibrary(), nullptr, own.Database().DBHandleAddress(),
                    own.Transaction().TRHandleAddress(), "A", "AN");
      for (int round = 0; round < 30; ++round) {
        // first differs by thread and round; for example, thread 1 in round 7 writes 100.07,
        // -100.07 and 1.5.
        const double first = t * 100 + round / 100.0;
        ISC_QUAD id{};
        an.WriteSliceFromValue(OneDimension({first, -first, 1.5}), &id, own.Database().DBHandleAddress(),
                               own.Transaction().TRHandleAddress());
        own.ExecuteImmediate("UPDATE A SET AN = ? WHERE ID = 1", {id});
        ISC_QUAD stored = own.QueryId("SELECT AN FROM A WHERE ID = 1");
        Variant value = an.ReadSlice(&stored, own.Database().DBHandleAddress(), own.Transaction().TRHandleAddress());
        // Failures are gathered per thread in a string of their own and checked only after join,
        // so no assertion runs off the main thread.
        if (std::abs(At(value, {2}).ToDouble() + first) > 1e-9 || At(value, {3}).ToDouble() != 1.5) {
          failures[static_cast<std::size_t>(t)] += std::to_string(round) + " ";
        }
        // Each round is rolled back, so the row keeps nothing from it.
        own.Rollback();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace sqllayer

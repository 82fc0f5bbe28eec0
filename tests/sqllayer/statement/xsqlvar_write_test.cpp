// Writing parameter values: every setter into an INSERT on the real server,
// read back as the server's own text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "dbclient/vd_errors.h"
#include "runtime/format_settings.h"
#include "runtime/safe_array.h"
#include "tests/sqllayer/statement/query_fixture.h"

namespace sqltest {
namespace {

using sqllayer::TVdXSQLVAR;

// The INSERT has one placeholder per column, in the same order as kAllNames.
constexpr const char* kInsertAll =
    "INSERT INTO T (ID, B, S, N, N6, N4, D, V, W, C, O, BL, BB, F, DP, DT, TM, TS, BI) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// These names are passed to Describe so that FindByName can find each parameter.
const std::vector<std::string> kAllNames{"ID", "B", "S", "N", "N6", "N4", "D", "V", "W", "C",
                                         "O", "BL", "BB", "F", "DP", "DT", "TM", "TS", "BI"};

// Returns the code of the client error the write throws, or -1 when the write returns normally.
int ClientErrorOf(const std::function<void()>& write) {
  try {
    write();
  } catch (const dbclient::EVdClientError& error) {
    return error.ErrorCode();
  }
  return -1;
}

class WriteTest : public TableTTest {
 protected:
  // The server's text of `columns` of the row `id`.
  static SqlRow Row(SqlTestSession& session, int id, const std::string& columns) {
    // A query that matches no row yields an empty SqlRow; otherwise only the first row is used.
    const auto rows = session.QueryText("SELECT " + columns + " FROM T WHERE ID = " + std::to_string(id));
    return rows.empty() ? SqlRow{} : rows.front();
  }
};

TEST_F(WriteTest, EveryTypedSetterStoresWhatTheServerReadsBack) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, kInsertAll, kAllNames);
  auto param = [&](const char* name) -> TVdXSQLVAR& { return *query->ServerParams().FindByName(name); };
  param("ID").SetAsInteger(1);
  param("B").SetAsBoolean(true);
  param("S").SetAsSmallInt(-7);
  // The raw Currency value 123456 carries four implied decimals, so the parameter becomes
  // SQL_INT64 with scale -4 reading "12.3456"; N keeps two decimals on the server and reads back
  // "12.35".
  param("N").SetAsCurrency(runtime::Currency::FromRaw(123456));
  EXPECT_EQ(param("N").SQLType(), SQL_INT64);
  EXPECT_EQ(param("N").SQLScale(), -4);
  EXPECT_EQ(param("N").AsString(), "12.3456");
  // The comma text switches the parameter to SQL_TEXT and is stored as "1.5"; the server then pads
  // N6 to "1.500000".
  param("N6").SetAsString("1,5");
  EXPECT_EQ(param("N6").SQLType(), SQL_TEXT);
  EXPECT_EQ(param("N6").AsString(), "1.5");
  param("N4").SetAsDouble(0.25);
  param("D").SetAsInt64(42);
  param("V").SetAsWideString(u"\u0416x");
  param("W").SetAsString("\xD0\x96");
  param("C").SetAsString("");
  param("O").SetAsString("abcdefgh");
  param("BL").SetAsString("text blob");
  // A 40000-byte string sent to the BB column leaves the parameter as SQL_BLOB, as checked below.
  param("BB").SetAsString(std::string(40000, 'b'));
  param("F").SetAsVariant(runtime::Variant(1.5f));
  // A variant holding the text "2,25" ends up as 2.25 in DP.
  param("DP").SetAsVariant(runtime::Variant(std::string("2,25")));
  // SetAsDate drops the time part, so 1.75 reads as 1.0, which the server shows as 1899-12-31.
  param("DT").SetAsDate(1.75);
  EXPECT_DOUBLE_EQ(param("DT").AsDateTime(), 1.0);
  // SetAsTime keeps 1.75, and the server shows 0.75 of a day as 18:00.
  param("TM").SetAsTime(1.75);
  EXPECT_DOUBLE_EQ(param("TM").AsDateTime(), 1.75);
  param("TS").SetAsDateTime(1.75);
  // 4000000000 is above the signed 32-bit range and must reach BI exactly.
  param("BI").SetAsVariant(runtime::Variant(uint32_t{4000000000u}));
  EXPECT_EQ(param("V").AsWideString(), u"\u0416x");
  EXPECT_EQ(param("BB").SQLType(), SQL_BLOB);
  Execute(*query);
  // The brackets in the query make C's padding visible: empty text is stored as five spaces.
  EXPECT_EQ(Row(session, 1, "B, S, N, N6, N4, D, V, W, '[' || C || ']', O, F, DP, DT, TM, TS, BI"),
            (SqlRow{"TRUE", "-7", "12.35", "1.500000", "0.25", "42.000", "\xD0\x96x", "\xD0\x96", "[     ]",
                    "abcdefgh", "1.5000000", "2.250000000000000", "1899-12-31", "18:00:00.0000", "31-DEC-1899 18:00:00.0000",
                    "4000000000"}));
  // The server reports 9 characters for "text blob" and 40000 bytes for BB.
  EXPECT_EQ(Row(session, 1, "CHAR_LENGTH(BL), OCTET_LENGTH(BB), CAST(BL AS VARCHAR(20))"),
            (SqlRow{"9", "40000", "text blob"}));
  session.Rollback();
}

TEST_F(WriteTest, EmptyTextIsNullForNumbersAndDatesButEmptyForText) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "INSERT INTO T (ID, N, DT, TS, V) VALUES (?, ?, ?, ?, ?)", {"ID", "N", "DT", "TS", "V"});
  query->ServerParams().Var(0).SetAsInteger(2);
  // Parameters 1 to 4 are N, DT, TS and V; empty text makes the first three null and leaves V as
  // an empty string.
  for (int32_t i = 1; i < 5; ++i) query->ServerParams().Var(i).SetAsString("");
  EXPECT_TRUE(query->ServerParams().Var(1).IsNull());
  EXPECT_FALSE(query->ServerParams().Var(4).IsNull());
  Execute(*query);
  EXPECT_EQ(Row(session, 2, "N, DT, TS, V"), (SqlRow{std::nullopt, std::nullopt, std::nullopt, ""}));
  session.Rollback();
}

TEST_F(WriteTest, SameNamesChangeTogether) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  // Parameters 0 and 2 share the name X.
  Describe(*query, "INSERT INTO T (ID, S, BI) VALUES (?, ?, ?)", {"X", "Y", "X"});
  sqllayer::TVdXSQLDA& params = query->ServerParams();
  for (int32_t i = 0; i < 3; ++i) params.Var(i).SetValueAssigned(false);
  // Setting parameter 2 also gives parameter 0 the value 3, but only parameter 2 is marked as
  // assigned.
  params.Var(2).SetAsInteger(3);
  params.Var(1).SetAsSmallInt(4);
  EXPECT_EQ(params.Var(0).AsInteger(), 3);
  EXPECT_TRUE(params.Var(2).ValueAssigned());
  EXPECT_FALSE(params.Var(0).ValueAssigned()) << "only the descriptor used is marked";
  Execute(*query);
  // Both X columns, ID and BI, receive the shared value 3.
  EXPECT_EQ(Row(session, 3, "ID, S, BI"), (SqlRow{"3", "4", "3"}));
  // Null spreads to the other X parameter but not to Y.
  params.Var(0).SetIsNull(true);
  EXPECT_TRUE(params.Var(2).IsNull());
  EXPECT_FALSE(params.Var(1).IsNull());
  session.Rollback();
}

TEST_F(WriteTest, LongTextBecomesABlobValueAndWideTextIsRefused) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "INSERT INTO T (ID, BL) VALUES (4, ?)", {"P"});
  TVdXSQLVAR& p = query->ServerParams().Var(0);
  const std::string longest(32767, 'x');
  // A 32767-character string leaves the BL parameter as SQL_BLOB, holding the text on the client.
  p.SetAsString(longest);
  EXPECT_EQ(p.SQLType(), SQL_BLOB) << "a blob parameter holds its text on the client";
  // The blob parameter also accepts 32768 bytes, and shorter text then replaces it.
  p.SetAsString(std::string(32768, 'y'));
  p.SetAsString("short");
  EXPECT_EQ(p.AsString(), "short");
  try {
    // A 32768-unit wide string is refused with a std::runtime_error that names the parameter P.
    p.SetAsWideString(std::u16string(32768, u'z'));
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "DataModule1.Query1. Value for WideString Parameter \"P\" too long");
  }
  Execute(*query);
  EXPECT_EQ(Row(session, 4, "CAST(BL AS VARCHAR(10))"), (SqlRow{"short"}));

  Describe(*query, "INSERT INTO T (ID, V) VALUES (5, ?)", {"P"});
  TVdXSQLVAR& v = query->ServerParams().Var(0);
  // For the VARCHAR column V, 32767 bytes still fit as SQL_TEXT with sqllen 32767.
  v.SetAsString(longest);
  EXPECT_EQ(v.SQLType(), SQL_TEXT);
  EXPECT_EQ(v.SqlVar()->sqllen, 32767);
  // One byte more switches the parameter to SQL_BLOB and keeps the 32768 bytes in its value
  // stream.
  v.SetAsString(std::string(32768, 'y'));
  EXPECT_EQ(v.SQLType(), SQL_BLOB);
  EXPECT_NE(v.ValueStream(), nullptr);
  EXPECT_EQ(v.ValueStream()->Size(), 32768);
  v.SetIsNull(true);
  EXPECT_EQ(v.ValueStream(), nullptr) << "a null parameter holds no blob value";
  EXPECT_TRUE(v.IsNull());
  v.SetAsString(std::string(32768, 'y'));
  v.SetAsInteger(5);
  EXPECT_EQ(v.ValueStream(), nullptr) << "nor does one given a number";
  EXPECT_EQ(v.AsInteger(), 5);
  session.Rollback();
}

TEST_F(WriteTest, VariantKinds) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "INSERT INTO T (ID, TS, DP, B, AI) VALUES (6, ?, ?, ?, ?)", {"TS", "DP", "B", "AI"});
  sqllayer::TVdXSQLDA& params = query->ServerParams();
  TVdXSQLVAR& ts = params.Var(0);
  TVdXSQLVAR& dp = params.Var(1);
  TVdXSQLVAR& b = params.Var(2);
  TVdXSQLVAR& ai = params.Var(3);

  // The integer 2 counts days, so the server shows 01-JAN-1900, two days after 1899-12-30, which
  // the date-time 0 stands for.
  ts.SetAsVariant(runtime::Variant(int32_t{2}));
  EXPECT_EQ(ts.SQLType(), SQL_TIMESTAMP) << "a number for a timestamp counts days";
  EXPECT_DOUBLE_EQ(ts.AsDateTime(), 2.0);
  double referred = 0.5;
  // A by-reference variant is read through its pointer, so DP gets 0.5.
  dp.SetAsVariant(runtime::Variant::ByRef(runtime::varDouble, &referred));
  EXPECT_DOUBLE_EQ(dp.AsDouble(), 0.5);
  // An empty variant makes the parameter null.
  dp.SetAsVariant(runtime::Variant());
  EXPECT_TRUE(dp.IsNull());
  // 2^40 is kept whole as a 64-bit integer.
  dp.SetAsVariant(runtime::Variant(int64_t{1} << 40));
  EXPECT_EQ(dp.AsInt64(), int64_t{1} << 40);
  // The raw Currency value 15000 gives 1.5.
  dp.SetAsVariant(runtime::Variant(runtime::Currency::FromRaw(15000)));
  EXPECT_DOUBLE_EQ(dp.AsDouble(), 1.5);
  dp.SetAsVariant(runtime::Variant(u"2.5"));
  EXPECT_EQ(dp.AsString(), "2.5");
  b.SetAsVariant(runtime::Variant(true));
  EXPECT_EQ(b.SQLType(), SQL_BOOLEAN) << "a Boolean goes to a Boolean parameter as one";
  EXPECT_TRUE(b.AsBoolean());

  // A one-dimensional integer array with bounds 0 to 2.
  runtime::Variant array(runtime::SafeArray(runtime::varInteger, {{0, 2}}));
  dp.SetAsInteger(7);
  dp.SetAsVariant(array);
  EXPECT_EQ(dp.AsInteger(), 7) << "an array changes nothing for a number";
  try {
    ai.SetAsVariant(array);
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_STREQ(error.what(), "Column types \"T.AI\" is not array field");
  }
  // Both a by-reference variant of the empty type with a null pointer and an unsigned 64-bit
  // variant fail with client error 2.
  EXPECT_EQ(ClientErrorOf([&] { dp.SetAsVariant(runtime::Variant::ByRef(runtime::varEmpty, nullptr)); }), 2);
  EXPECT_EQ(ClientErrorOf([&] { dp.SetAsVariant(runtime::Variant(uint64_t{1})); }), 2);
  // DP gets a plain value again before Execute, and the server stores 3.25.
  dp.SetAsDouble(3.25);
  Execute(*query);
  EXPECT_EQ(Row(session, 6, "TS, DP, B"), (SqlRow{"01-JAN-1900", "3.250000000000000", "TRUE"}));
  session.Rollback();
}

TEST_F(WriteTest, NaNForAnExactNumberIsAConversionErrorAndInfinitiesStayRefused) {
  SqlTestSession session(Database(), "UTF8");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::string column : {"S", "ID", "BI", "N", "D"}) {
    SCOPED_TRACE(column);
    BoundQuery query(session);
    // The ID column gets its own statement; every other column gets ID 70 as the key.
    Describe(*query,
             column == "ID" ? "INSERT INTO T (ID) VALUES (?)" : "INSERT INTO T (ID, " + column + ") VALUES (70, ?)");
    TVdXSQLVAR& param = query->ServerParams().Var(0);
    double referred = nan;
    // The four ways of giving NaN: each must fail with client error 33, either when it is set or
    // at Execute, and must never reach the server as a server error.
    const std::function<void()> nan_ways[] = {
        [&] { param.SetAsDouble(nan); },
        [&] { param.SetAsVariant(runtime::Variant(nan)); },
        [&] { param.SetAsVariant(runtime::Variant(std::numeric_limits<float>::quiet_NaN())); },
        [&] { param.SetAsVariant(runtime::Variant::ByRef(runtime::varDouble, &referred)); },
    };
    for (const auto& give_nan : nan_ways) {
      try {
        give_nan();
        Execute(*query);
        ADD_FAILURE() << "stored";
      } catch (const dbclient::EVdClientError& error) {
        EXPECT_EQ(error.ErrorCode(), 33);
      } catch (const dbclient::EVdServerError& error) {
        ADD_FAILURE() << "the server's refusal: " << error.what();
      }
    }
    // Infinities pass the client and are refused by the server.
    for (const double infinity : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
      param.SetAsDouble(infinity);
      EXPECT_THROW(Execute(*query), dbclient::EVdServerError) << infinity;
    }
    // No attempt, whether with NaN or with an infinity, may have left a row with ID 70 or a
    // negative ID.
    EXPECT_EQ(session.QueryText("SELECT ID, S, BI, N, D FROM T WHERE ID = 70 OR ID < 0"), std::vector<SqlRow>{});
  }
  session.Rollback();
}

TEST_F(WriteTest, TextBytesPerConnectionCharacterSet) {
  struct Case {
    const char* char_set;
    std::string bytes;
    int subtype;
  };
  int id = 10;
  // A subtype of -1 means the subtype is not checked; on UTF8 it is 4.
  for (const Case& c : {Case{"UTF8", "\xD0\x96", 4}, Case{"WIN1251", "\xC6", -1}, Case{"NONE", "\xC6", -1}}) {
    SqlTestSession session(Database(), c.char_set);
    BoundQuery query(session);
    Describe(*query, "INSERT INTO T (ID, W) VALUES (?, ?)", {"ID", "W"});
    query->ServerParams().Var(0).SetAsInteger(++id);
    TVdXSQLVAR& w = query->ServerParams().Var(1);
    w.SetAsString(c.bytes);
    if (c.subtype >= 0) {
      EXPECT_EQ(w.SQLSubtype(), c.subtype) << c.char_set;
    }
    Execute(*query);
    // Each row is committed so that the separate WIN1251 reader sees it; all three connections
    // must store the same character, which reads back as one WIN1251 byte.
    session.Commit();
    SqlTestSession reader(Database(), "WIN1251");
    EXPECT_EQ(reader.QueryText("SELECT W FROM T WHERE ID = " + std::to_string(id)), (std::vector<SqlRow>{{"\xC6"}}))
        << c.char_set;
  }
  // Cleanup deletes the committed rows 11 to 13 so the shared table stays as the fixture left it.
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("DELETE FROM T WHERE ID > 10");
  session.Commit();
}

TEST_F(WriteTest, ArrayValuesGoThroughTheColumnsArrayAndByteArraysIntoBlobs) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID) VALUES (20)");
  BoundQuery query(session);
  Describe(*query, "SELECT AI FROM T WHERE ID = 20");
  // The array is written through the result column of a described SELECT that has not been
  // executed, and its identifier is left in sqldata.
  TVdXSQLVAR& ai = query->GetColumns().Var(0);
  runtime::SafeArray ints(runtime::varInteger, {{1, 3}});
  // The elements at bounds 1 to 3 get the values 10, 20 and 30.
  for (int32_t i = 1; i <= 3; ++i) ints.PutElement(std::array{i}, runtime::Variant(i * 10));
  ai.SetAsVariant(runtime::Variant(ints));
  EXPECT_EQ(ai.SQLType(), SQL_ARRAY);
  // The column reads as null until a row is fetched: take the identifier
  // from the record itself.
  ISC_QUAD written;
  std::memcpy(&written, ai.SqlVar()->sqldata, sizeof written);
  // Storing the identifier in row 20 links the row to the written array, which is read back
  // element by element.
  session.ExecuteImmediate("UPDATE T SET AI = ? WHERE ID = 20", {written});
  EXPECT_EQ(Row(session, 20, "AI[1], AI[2], AI[3]"), (SqlRow{"10", "20", "30"}));

  Describe(*query, "UPDATE T SET BB = ? WHERE ID = 20", {"P"});
  TVdXSQLVAR& bb = query->ServerParams().Var(0);
  runtime::SafeArray bytes(runtime::varByte, {{0, 3}});
  // The bytes 0x41, 0x42 and 0x43 become the body "ABC" of the blob parameter.
  for (int32_t i = 0; i < 3; ++i) bytes.PutElement(std::array{i}, runtime::Variant(uint8_t(0x41 + i)));
  bb.SetAsVariant(runtime::Variant(bytes));
  EXPECT_EQ(bb.AsString(), "ABC");
  EXPECT_EQ(ClientErrorOf([&] { bb.SetAsVariant(runtime::Variant(ints)); }), 33) << "integers are no blob body";
  // A two-dimensional byte array is refused for a blob body, just as integers are.
  EXPECT_EQ(ClientErrorOf([&] { bb.SetAsVariant(runtime::Variant(runtime::SafeArray(runtime::varByte, {{0, 2}, {0, 2}}))); }),
            33);
  Execute(*query);
  EXPECT_EQ(Row(session, 20, "CAST(BB AS VARCHAR(10))"), (SqlRow{"ABC"}));
  session.Rollback();
}

TEST_F(WriteTest, DbKeyTextMustHoldTheWholeKey) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "SELECT RDB$DB_KEY FROM T");
  TVdXSQLVAR& key = query->GetColumns().Var(0);
  // The server names the key column DB_KEY.
  ASSERT_EQ(std::string(key.SqlVar()->sqlname), "DB_KEY");
  EXPECT_EQ(ClientErrorOf([&] { key.SetAsString("abc"); }), 33) << "a short key would be read past its end";
  const std::string raw("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  // An eight-byte key is accepted and copied byte for byte, with sqllen 8.
  key.SetAsString(raw);
  EXPECT_EQ(key.SqlVar()->sqllen, 8);
  EXPECT_EQ(std::string(key.SqlVar()->sqldata, 8), raw);
}

TEST(UntypedParameter, BecomesAnEmptyNullTextWithoutAFreedBuffer) {
  // A parameter whose type is not known yet has no data buffer; making it
  // null twice and then giving it a value must not free anything twice.
  sqllayer::TVdXSQLDA area(true);
  // One descriptor is created directly, with no Describe behind it.
  area.SetCount(1);
  TVdXSQLVAR& p = area.Var(0);
  p.SetIsNull(true);
  // Making it null turns it into nullable SQL_TEXT with no buffer.
  EXPECT_EQ(p.SqlVar()->sqltype, SQL_TEXT + 1);
  EXPECT_EQ(p.SqlVar()->sqldata, nullptr);
  // A second null must work on that buffer-less descriptor, and text then gives it a buffer.
  p.SetIsNull(true);
  EXPECT_TRUE(p.IsNull());
  p.SetAsString("x");
  EXPECT_FALSE(p.IsNull());
  EXPECT_EQ(p.AsString(), "x");
}

TEST(DialectOneWrite, LargeIntegersAndCurrency) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::ScratchFolder folder;
  SqlTestSession session(CreateDatabase(folder.Path() / "d1.fdb", 1));
  session.ExecuteImmediate("CREATE TABLE N (X NUMERIC(15,2), Y DOUBLE PRECISION)");
  session.Commit();
  BoundQuery query(session);
  Describe(*query, "INSERT INTO N VALUES (?, ?)", {"X", "Y"});
  // In dialect 1 the Currency value 1.5 is sent as SQL_DOUBLE.
  query->ServerParams().Var(0).SetAsCurrency(runtime::Currency::FromRaw(15000));
  EXPECT_EQ(query->ServerParams().Var(0).SQLType(), SQL_DOUBLE);
  // 2^32 + 5 = 4294967301 needs SQL_INT64, while 7 below goes as SQL_LONG: the type follows each
  // value.
  query->ServerParams().Var(1).SetAsInt64((int64_t{1} << 32) + 5);
  EXPECT_EQ(query->ServerParams().Var(1).SQLType(), SQL_INT64);
  Execute(*query);
  query->ServerParams().Var(1).SetAsInt64(7);
  EXPECT_EQ(query->ServerParams().Var(1).SQLType(), SQL_LONG);
  Execute(*query);
  // Ordering by Y puts the row with 7 first.
  EXPECT_EQ(session.QueryText("SELECT X, Y FROM N ORDER BY Y"),
            (std::vector<SqlRow>{{"1.50", "7.000000000000000"}, {"1.50", "4294967301.000000"}}));
}

}  // namespace
}  // namespace sqltest

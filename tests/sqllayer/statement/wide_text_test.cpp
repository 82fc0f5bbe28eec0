// Wide text on connections of every kind: given to parameters of columns in
// several character sets it is stored as its characters (the bytes checked
// through a cast to OCTETS) and reads back as the same characters on every
// connection; and each byte of each single-byte character set reads as the
// character the server's own conversion to UTF8 makes of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbclient/vd_errors.h"
#include "runtime/utf_text.h"
#include "runtime/variant.h"
#include "tests/sqllayer/statement/query_fixture.h"
#include "tests/support/sql/hex_text.h"

namespace sqltest {
namespace {

struct Text {
  std::u16string wide;
  const char* win1251;  // its bytes in WIN1251; nullptr when the set lacks a character
  const char* utf8;     // its bytes in UTF-8
};

const Text kTexts[] = {
    {u"Жук", "C6 F3 EA", "D0 96 D1 83 D0 BA"},
    {u"Привет", "CF F0 E8 E2 E5 F2", "D0 9F D1 80 D0 B8 D0 B2 D0 B5 D1 82"},
    {u"€", "88", "E2 82 AC"},
    {u"naïve", nullptr, "6E 61 C3 AF 76 65"},
    {u"a☃", nullptr, "61 E2 98 83"},
};

const std::string kConnections[] = {"WIN1251", "UTF8", "NONE"};

// The columns of WT: one of each kind.
struct Column {
  const char* name;
  const char* octets;  // the type its bytes are cast to
};
const Column kColumns[] = {
    {"W", "VARCHAR(10) CHARACTER SET OCTETS"},  // WIN1251
    {"U", "VARCHAR(40) CHARACTER SET OCTETS"},  // UTF8
    {"N", "VARCHAR(20) CHARACTER SET OCTETS"},  // NONE
};

// Whether the server lets `text` travel to or from `column` on `connection`:
// a WIN1251 column holds only what WIN1251 has, and on a WIN1251 connection
// the values of every column of characters travel in WIN1251. A NONE column
// holds bytes.
bool Travels(const Text& text, const Column& column, const std::string& connection) {
  if (text.win1251 != nullptr || std::string(column.name) == "N") return true;
  return std::string(column.name) == "U" && connection != "WIN1251";
}

class WideTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::ScratchFolder>();
    database_ = CreateDatabase(folder_->Path() / "wide.fdb", 3, "UTF8");
    SqlTestSession session(database_);
    session.ExecuteImmediate(
        "CREATE TABLE WT (ID INTEGER NOT NULL, W VARCHAR(10) CHARACTER SET WIN1251, "
        "U VARCHAR(10) CHARACTER SET UTF8, N VARCHAR(20) CHARACTER SET NONE)");
    session.Commit();
  }
  static void TearDownTestSuite() { folder_.reset(); }
  void SetUp() override { ASSERT_TRUE(testsupport::FirebirdServerAnswers()); }

  static const std::string& Database() { return database_; }

 private:
  static inline std::unique_ptr<testsupport::ScratchFolder> folder_;
  static inline std::string database_;
};

TEST_F(WideTextTest, IsStoredAsItsCharactersOrRefusedAndReadsBackOnEveryConnection) {
  struct Stored {
    int id;
    const Text& text;
    const Column& column;
  };
  std::vector<Stored> stored;
  int id = 0;
  for (const std::string& writer : kConnections) {
    SqlTestSession session(Database(), writer);
    for (const Column& column : kColumns) {
      BoundQuery query(session);
      Describe(*query, std::string("INSERT INTO WT (ID, ") + column.name + ") VALUES (?, ?)");
      for (const Text& text : kTexts) {
        SCOPED_TRACE(writer + " connection writes " + runtime::Utf16ToUtf8(text.wide) + " into " + column.name);
        query->ServerParams().Var(0).SetAsInteger(++id);
        // As wide text and as a wide-text variant alike.
        if (id % 2 == 0) {
          query->ServerParams().Var(1).SetAsWideString(text.wide);
        } else {
          query->ServerParams().Var(1).SetAsVariant(runtime::Variant(text.wide));
        }
        if (Travels(text, column, writer)) {
          Execute(*query);
          stored.push_back({id, text, column});
          continue;
        }
        try {
          Execute(*query);
          ADD_FAILURE() << "stored";
        } catch (const dbclient::EVdServerError& error) {
          EXPECT_NE(std::string(error.what()).find("Cannot transliterate character between character sets"),
                    std::string::npos)
              << error.what();
        }
        EXPECT_TRUE(session.QueryText("SELECT ID FROM WT WHERE ID = " + std::to_string(id)).empty());
      }
    }
    session.Commit();
  }

  SqlTestSession octets(Database(), "UTF8");
  for (const Stored& row : stored) {
    SCOPED_TRACE(runtime::Utf16ToUtf8(row.text.wide) + " in " + row.column.name);
    const std::vector<SqlRow> bytes = octets.QueryText(std::string("SELECT CAST(") + row.column.name + " AS " +
                                                       row.column.octets + ") FROM WT WHERE ID = " +
                                                       std::to_string(row.id));
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(Hex(bytes[0][0].value_or("")), std::string(row.column.name) == "W" ? row.text.win1251 : row.text.utf8);
  }

  for (const std::string& reader : kConnections) {
    SqlTestSession session(Database(), reader);
    for (const Stored& row : stored) {
      if (!Travels(row.text, row.column, reader)) continue;
      BoundQuery query(session);
      Describe(*query, std::string("SELECT ") + row.column.name + " FROM WT WHERE ID = " + std::to_string(row.id));
      Execute(*query);
      ASSERT_TRUE(Fetch(*query));
      EXPECT_EQ(runtime::Utf16ToUtf8(query->GetColumns().Var(0).AsWideString()), runtime::Utf16ToUtf8(row.text.wide))
          << reader << " connection reads " << row.column.name;
    }
  }
}

// The single-byte character sets of the server, by their ids.
std::vector<std::pair<int, std::string>> SingleByteCharSets(SqlTestSession& session) {
  std::vector<std::pair<int, std::string>> sets;
  for (const SqlRow& row : session.QueryText(
           "SELECT RDB$CHARACTER_SET_ID, TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$CHARACTER_SETS "
           "WHERE RDB$BYTES_PER_CHARACTER = 1 AND RDB$CHARACTER_SET_ID > 1 ORDER BY 1")) {
    sets.emplace_back(std::stoi(*row[0]), *row[1]);
  }
  return sets;
}

TEST_F(WideTextTest, EveryByteOfEverySingleByteSetReadsAsTheServerConvertsIt) {
  SqlTestSession session(Database(), "NONE");
  const auto sets = SingleByteCharSets(session);
  ASSERT_GE(sets.size(), 40u);
  for (const auto& [id, name] : sets) {
    SCOPED_TRACE(name);
    // Each byte B as a character C of the set, and the server's UTF8 U of
    // it; C is NULL where the set refuses the byte, U where the server
    // converts no character.
    BoundQuery query(session);
    Describe(*query,
             "EXECUTE BLOCK RETURNS (B INTEGER, C VARCHAR(1) CHARACTER SET " + name +
                 ", U VARCHAR(4) CHARACTER SET OCTETS) AS BEGIN B = 0; WHILE (B < 256) DO BEGIN "
                 "C = NULL; U = NULL; BEGIN C = CAST(ASCII_CHAR(B) AS VARCHAR(1) CHARACTER SET OCTETS); "
                 "U = CAST(CAST(C AS VARCHAR(1) CHARACTER SET UTF8) AS VARCHAR(4) CHARACTER SET OCTETS); "
                 "WHEN ANY DO U = NULL; END SUSPEND; B = B + 1; END END");
    ASSERT_EQ(query->GetColumns().Var(1).SQLSubtype() & 0xFF, id);
    Execute(*query);
    int bytes = 0;
    std::string wrong;
    while (Fetch(*query)) {
      ++bytes;
      sqllayer::TVdXSQLDA& columns = query->GetColumns();
      if (columns.Var(1).IsNull()) continue;
      const int byte = columns.Var(0).AsInteger();
      const std::string server = columns.Var(2).AsString();
      // A byte the set has no character for: the server refuses it or makes
      // it U+0000.
      const bool none = columns.Var(2).IsNull() || (byte != 0 && server == std::string(1, '\0'));
      if (columns.Var(1).AsWideString() != (none ? u"\uFFFD" : runtime::Utf8ToUtf16(server))) {
        wrong += " " + std::to_string(byte);
      }
    }
    EXPECT_EQ(bytes, 256);
    EXPECT_EQ(wrong, "") << "bytes read as another character";
  }
}

}  // namespace
}  // namespace sqltest

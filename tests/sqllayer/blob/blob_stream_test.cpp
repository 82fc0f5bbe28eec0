// Blob bodies read through TVdBlobStream and the blob routines on the real
// server: character sets, segment requests, mode and connection checks, and
// the changes of a loaded body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "runtime/memory_stream.h"
#include "sqllayer/blob/blob_routines.h"
#include "sqllayer/blob/blob_stream.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/hex_text.h"
#include "tests/support/sql/recording_client.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqllayer {
namespace {

using sqltest::Hex;

using sqltest::SqlTestSession;

// Fixture for tests that need a live server; each test gets its own scratch folder, so database
// files never carry over from one test to the next.
class BlobStreamTest : public ::testing::Test {
 protected:
  // A server that does not answer stops the test here, before any database is made.
  void SetUp() override { ASSERT_TRUE(testsupport::FirebirdServerAnswers()); }

  // A ReadOnly stream over `id` in the session's database and transaction.
  static std::unique_ptr<TVdBlobStream> StreamOf(SqlTestSession& session, ISC_QUAD id, int32_t sub_type = 0) {
    // The stream gets its database, transaction, identifier and subtype before its first read,
    // because reads check the database and transaction. The subtype defaults to 0; the text tests
    // pass 1.
    auto stream = std::make_unique<TVdBlobStream>();
    stream->SetDatabase(&session.Database());
    stream->SetTransaction(&session.Transaction());
    stream->SetBlobID(id);
    stream->SetBlobSubType(sub_type);
    return stream;
  }

  testsupport::ScratchFolder folder_;
};

// The same three bytes go into columns declared with different character sets. Each case then
// reads them through a connection in another set, so the bytes that come back show how the server
// transliterated them for that connection.
TEST_F(BlobStreamTest, TextBlobsReadInTheConnectionsCharacterSet) {
  const std::string name = sqltest::CreateDatabase(folder_.Path() / "b.fdb");
  {
    // The writer connects in WIN1251, so the literal bytes are taken in that set and converted
    // into each column's set when they are inserted.
    SqlTestSession writer(name, "WIN1251");
    writer.ExecuteImmediate(
        "CREATE TABLE B (ID INTEGER, BW BLOB SUB_TYPE TEXT CHARACTER SET WIN1251, BU BLOB SUB_TYPE TEXT "
        "CHARACTER SET UTF8, BN BLOB SUB_TYPE TEXT CHARACTER SET NONE, BB BLOB SUB_TYPE BINARY, BX BLOB "
        "SUB_TYPE -5)");
    // The table definition is committed before the insert that uses it.
    writer.Commit();
    writer.ExecuteImmediate("INSERT INTO B (ID, BW, BU, BN) VALUES (1, '\xC0\xC1\xC2', '\xC0\xC1\xC2', '\xC0\xC1\xC2')");
    writer.Commit();
  }
  struct Case {
    const char* char_set;
    const char* column;
    const char* expected;
  };
  // Under WIN1251 and NONE, BW gives back its three stored bytes. Under UTF8, either column gives
  // six bytes. Under NONE, BU comes back in the UTF8 form it is stored in.
  const Case cases[] = {
      {"UTF8", "BW", "D0 90 D0 91 D0 92"},    {"UTF8", "BU", "D0 90 D0 91 D0 92"},
      {"WIN1251", "BW", "C0 C1 C2"},          {"WIN1251", "BU", "C0 C1 C2"},
      {"NONE", "BW", "C0 C1 C2"},             {"NONE", "BU", "D0 90 D0 91 D0 92"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.char_set) + " " + c.column);
    SqlTestSession session(name, c.char_set);
    // UTF-8 conversion is on in every case, yet WIN1251 and NONE still expect their bytes
    // unchanged.
    session.Database().SetUseUtf8Conversion(true);
    auto stream = StreamOf(session, session.QueryId(std::string("SELECT ") + c.column + " FROM B"), 1);
    EXPECT_EQ(Hex(stream->AsString()), c.expected);
  }
}

TEST_F(BlobStreamTest, AsStringDecodesUtf8OnlyForAUtf8CharacterSet) {
  const std::string name = sqltest::CreateDatabase(folder_.Path() / "u.fdb");
  SqlTestSession session(name, "UTF8");
  session.ExecuteImmediate("CREATE TABLE T (ID INTEGER, B BLOB SUB_TYPE TEXT CHARACTER SET NONE)");
  session.Commit();
  // Bytes that are no UTF-8, stored as they are.
  session.ExecuteImmediate("INSERT INTO T VALUES (1, ?)", {session.CreateBlob("a\xC0z")});
  // The identifier is read once, so every case loads the same stored body.
  const ISC_QUAD id = session.QueryId("SELECT B FROM T");
  struct Case {
    bool conversion;
    int32_t char_set;
    const char* expected;
  };
  // Character set 4 is UTF8, 52 WIN1251; -1 leaves it to the connection.
  for (const Case& c : {Case{false, -1, "61 C0 7A"}, Case{true, -1, "61 EF BF BD 7A"},
                        Case{true, 52, "61 C0 7A"}, Case{true, 4, "61 EF BF BD 7A"}}) {
    SCOPED_TRACE(std::to_string(c.conversion) + " " + std::to_string(c.char_set));
    // The flag is set on the shared database object before each case. With conversion off the raw
    // bytes return. With -1 the UTF8 connection decides, and the stray byte comes back replaced.
    // With 52 the bytes stay raw, and with 4 the byte is replaced.
    session.Database().SetUseUtf8Conversion(c.conversion);
    auto stream = StreamOf(session, id, 1);
    // A per-stream character set overrides the connection's set; -1 leaves the choice to the
    // connection.
    stream->SetCharSet(c.char_set);
    EXPECT_EQ(Hex(stream->AsString()), c.expected);
  }
}

TEST_F(BlobStreamTest, BodiesComeInRequestsOfAtMost65535Bytes) {
  // The session loads the recording client library, so every client call it makes is logged here.
  sqltest::RecordingClient recording;
  SqlTestSession session(sqltest::CreateDatabase(folder_.Path() / "s.fdb"), "", sqltest::RecordingClient::Path());
  session.ExecuteImmediate("CREATE TABLE T (ID INTEGER, B BLOB SUB_TYPE BINARY)");
  session.Commit();
  std::string body(70000, '\0');
  // The byte pattern i*7%251 lets a misplaced chunk show up in the comparison; for example, byte
  // 36 holds 252 % 251 = 1.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  // Row 1 is a stream blob, row 2 is stored in 100-byte segments, and row 3 is empty.
  session.ExecuteImmediate("INSERT INTO T VALUES (1, ?)", {session.CreateStreamBlob(body)});
  session.ExecuteImmediate("INSERT INTO T VALUES (2, ?)", {session.CreateBlob(body, 100)});
  session.ExecuteImmediate("INSERT INTO T VALUES (3, ?)", {session.CreateBlob("")});
  session.Commit();

  // Earlier calls are cleared, so only this load is counted.
  recording.Reset();
  auto stream = StreamOf(session, session.QueryId("SELECT B FROM T WHERE ID = 1"));
  EXPECT_EQ(stream->AsString(), body);
  EXPECT_EQ(stream->Position(), 70000) << "the text is read from the start to the end";
  EXPECT_EQ(stream->BlobType(), 1);
  // The requests are 65535 + 4465 = 70000 bytes; a single request never exceeds the unsigned short
  // maximum.
  EXPECT_EQ(recording.SegmentLengths(), (std::vector<unsigned short>{65535, 4465}));

  recording.Reset();
  stream = StreamOf(session, session.QueryId("SELECT B FROM T WHERE ID = 2"));
  EXPECT_EQ(stream->AsString(), body);
  // 70000 / 100 = 700 stored segments, each fetched by one isc_get_segment call.
  EXPECT_EQ(stream->SegmentCount(), 700);
  EXPECT_EQ(stream->MaxSegmentSize(), 100);
  EXPECT_EQ(recording.CallCount("isc_get_segment"), 700);

  stream = StreamOf(session, session.QueryId("SELECT B FROM T WHERE ID = 3"));
  EXPECT_EQ(stream->AsString(), "");
  EXPECT_EQ(stream->Size(), 0);
}

TEST_F(BlobStreamTest, ReadBlobToEndKeepsToItsBufferAndStopsAtTheEnd) {
  sqltest::RecordingClient recording;
  SqlTestSession session(sqltest::CreateDatabase(folder_.Path() / "e.fdb"), "", sqltest::RecordingClient::Path());
  const std::string body(70000, 'x');
  const ISC_QUAD blob_ids[] = {session.CreateStreamBlob(body), session.CreateBlob("")};
  dbclient::IClientLibrary& library = session.Database().GetClientLibrary();
  struct Case {
    int blob;
    int32_t expected_size;  // the size the caller expects
    std::size_t length;     // what the blob holds
  };
  // The cases expect fewer, more and exactly the bytes held, plus an empty blob.
  for (const Case& c : {Case{0, 100, 70000}, Case{0, 100000, 70000}, Case{0, 70000, 70000}, Case{1, 10, 0}}) {
    SCOPED_TRACE(c.expected_size);
    ISC_QUAD id = blob_ids[c.blob];
    isc_blob_handle blob = 0;
    ASSERT_EQ(library.isc_open_blob2(dbclient::CurrentStatusVector(), session.Database().DBHandleAddress(),
                                     session.Transaction().TRHandleAddress(), &blob, &id, 0, nullptr),
              0);
    recording.Reset();
    dbclient::HeapBlock buffer;
    int32_t size = c.expected_size;
    // The buffer starts at the size the caller expects. ReadBlobToEnd may grow it, and it writes
    // the real length back into size.
    dbclient::GrowBuffer(buffer, 0, static_cast<uint32_t>(size));
    ReadBlobToEnd(&library, &blob, buffer, size);
    library.isc_close_blob(dbclient::CurrentStatusVector(), &blob);
    // Whatever was expected, size ends as the length the blob holds.
    ASSERT_EQ(size, static_cast<int32_t>(c.length));
    EXPECT_EQ(std::string(buffer.get(), c.length), body.substr(0, c.length));
    // No request asks for more room than the buffer has left.
    int32_t room = c.expected_size, taken = 0;
    // This replays the allowed room. Room grows by 64 KiB each time the bytes taken reach it. With
    // an expected size of 100, the first request may ask for at most 100 bytes; after those, room
    // is 65636 and the next request may ask for at most 65536.
    for (unsigned short asked : recording.SegmentLengths()) {
      while (taken >= room) room += 64 * 1024;
      EXPECT_LE(asked, room - taken);
      taken += std::min<int32_t>(asked, static_cast<int32_t>(c.length) - taken);
    }
  }
  // A null client library is reported as std::runtime_error.
  EXPECT_THROW(
      {
        int32_t size = 0;
        dbclient::HeapBlock buffer;
        isc_blob_handle none = 0;
        ReadBlobToEnd(nullptr, &none, buffer, size);
      },
      std::runtime_error);
}

TEST_F(BlobStreamTest, ModeAndConnectionChecksRaiseTheirClientErrors) {
  SqlTestSession session(sqltest::CreateDatabase(folder_.Path() / "c.fdb"));
  const ISC_QUAD id = session.CreateBlob("0123456789");
  // closed is never attached and idle is never started, so each stands for an unusable database or
  // transaction.
  TVdSqlDatabase closed;
  TVdSqlTransaction idle;
  struct Case {
    BlobStreamMode mode;
    TVdSqlDatabase* database;
    TVdSqlTransaction* transaction;
    bool write;
    int code;
    const char* text;
  };
  // Each case breaks one precondition: reading a WriteOnly stream, writing a ReadOnly one, no
  // database, a closed database, no transaction, and an inactive transaction.
  const Case cases[] = {
      {BlobStreamMode::WriteOnly, &session.Database(), &session.Transaction(), false, 35,
       "Blob stream cannot be read."},
      {BlobStreamMode::ReadOnly, &session.Database(), &session.Transaction(), true, 36,
       "Blob stream cannot be written."},
      {BlobStreamMode::ReadOnly, nullptr, &session.Transaction(), false, 21, "Database not assigned for BlobStream."},
      {BlobStreamMode::ReadOnly, &closed, &session.Transaction(), false, 12,
       "BlobStream: Cannot perform operation -- DB is not open."},
      {BlobStreamMode::ReadOnly, &session.Database(), nullptr, false, 22, "Transaction not assigned for BlobStream."},
      {BlobStreamMode::ReadWrite, &session.Database(), &idle, false, 15, "BlobStream :Transaction is not active."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh stream per case, so one case's error leaves no state behind for the next.
    TVdBlobStream stream;
    stream.SetMode(c.mode);
    stream.SetDatabase(c.database);
    stream.SetTransaction(c.transaction);
    stream.SetBlobID(id);
    char buffer[4] = {};
    try {
      if (c.write) {
        stream.Write(buffer, 4);
      } else {
        stream.Read(buffer, 4);
      }
      // Reached only when the call returned without raising.
      ADD_FAILURE() << "no error";
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(error.ErrorCode(), c.code);
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

TEST_F(BlobStreamTest, TheFirstChangeStartsAFreshBodyAndKeepsTheLoadedOneAside) {
  SqlTestSession session(sqltest::CreateDatabase(folder_.Path() / "w.fdb"));
  auto stream = StreamOf(session, session.CreateBlob("0123456789"));
  stream->SetMode(BlobStreamMode::ReadWrite);
  // Seek returns the new position.
  EXPECT_EQ(stream->Seek(0, runtime::TSeekOrigin::soBeginning), 0);
  // Although the write is at offset 0, the body becomes just "abc" rather than "abc3456789". The
  // loaded ten bytes stay readable through OldBody and OldBlobSize.
  EXPECT_EQ(stream->Write("abc", 3), 3);
  EXPECT_EQ(stream->AsString(), "abc");
  EXPECT_EQ(std::string(stream->OldBody(), static_cast<std::size_t>(stream->OldBlobSize())), "0123456789");
  EXPECT_TRUE(stream->Modified());

  // A write past the end leaves zeros in the gap.
  stream->Seek(6, runtime::TSeekOrigin::soBeginning);
  // The write at offset 6 zero-fills offsets 3 to 5, and the size becomes 7.
  stream->Write("Z", 1);
  EXPECT_EQ(stream->AsString(), std::string("abc\0\0\0Z", 7));

  // Reading at the end moves nothing; a seek before the start fails and keeps
  // the position.
  char byte = 0;
  EXPECT_EQ(stream->Read(&byte, 1), 0);
  EXPECT_EQ(stream->Position(), 7);
  // -8 from the end of a 7-byte body is -1, which is before the start.
  EXPECT_THROW(stream->Seek(-8, runtime::TSeekOrigin::soEnd), runtime::EStreamError);
  EXPECT_EQ(stream->Position(), 7);

  // SetSize cuts the body down to its first two bytes.
  stream->SetSize(2);
  EXPECT_EQ(stream->AsString(), "ab");

  // A stream that only writes starts empty, without touching the server.
  TVdBlobStream fresh;
  fresh.SetMode(BlobStreamMode::WriteOnly);
  fresh.Write("xy", 2);
  EXPECT_EQ(fresh.BlobSize(), 2);
  // AsString on this database-less stream raises a client error even though a body was written.
  EXPECT_THROW(fresh.AsString(), dbclient::EVdClientError);

  // LoadFromStream without a header replaces the body.
  runtime::TMemoryStream source;
  source.Write("new body", 8);
  // The false argument tells it there is no header to read, so the whole source becomes the new
  // body.
  EXPECT_TRUE(stream->LoadFromStream(source, false));
  EXPECT_EQ(stream->AsString(), "new body");
}

TEST_F(BlobStreamTest, AFailedCloseAfterLoadingIsReported) {
  sqltest::RecordingClient recording;
  SqlTestSession session(sqltest::CreateDatabase(folder_.Path() / "f.fdb"), "", sqltest::RecordingClient::Path());
  auto stream = StreamOf(session, session.CreateBlob("body"));
  // The next isc_close_blob is made to return this status vector.
  recording.FailCall("isc_close_blob", {isc_arg_gds, isc_bad_segstr_handle, isc_arg_end});
  try {
    stream->AsString();
    ADD_FAILURE() << "no error";
  } catch (const dbclient::EVdServerError& error) {
    EXPECT_EQ(error.ServerErrorCode(), isc_bad_segstr_handle);
    // The error names the stream's transaction as its raiser.
    EXPECT_EQ(error.Raiser(), &session.Transaction());
  }
}

TEST_F(BlobStreamTest, StreamsLeaveTheirListByMovingTheLastIntoTheirPlace) {
  TBlobStreamList list;
  // Each constructor adds the stream to the list, so a, b and c sit at indexes 0, 1 and 2.
  auto a = std::make_unique<TVdBlobStream>(1, &list, "T", "A");
  auto b = std::make_unique<TVdBlobStream>(2, &list, "T", "B");
  auto c = std::make_unique<TVdBlobStream>(3, &list, "T", "C");
  EXPECT_EQ(c->IndexInList(), 2);
  // Destroying a moves the last entry, c, into slot 0 and updates its stored index; b stays at 1.
  a.reset();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], c.get());
  EXPECT_EQ(c->IndexInList(), 0);
  EXPECT_EQ(list[1], b.get());
  c.reset();
  b.reset();
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace sqllayer

// Swap files of blob bodies on the real server: where they go, their header,
// a load served from the file, stale and short files, the events, the cases
// without a file, and many threads on one blob.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sqllayer/blob/blob_filter_list.h"
#include "sqllayer/blob/blob_stream.h"
#include "sqllayer/blob/swap_path_part.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/recording_client.h"
#include "tests/support/sql/sql_test_session.h"

namespace sqllayer {
namespace {

namespace fs = std::filesystem;
using runtime::Variant;
using sqltest::SqlTestSession;

// Subtype -5 stores bodies XOR 0x5A, both ways alike.
void XorRoutine(dbclient::HeapBlock& buffer, int32_t& size) {
  // XOR with one constant undoes itself (x ^ 0x5A ^ 0x5A == x), so the same routine serves
  // encoding and decoding.
  for (int32_t i = 0; i < size; ++i) buffer[i] = static_cast<char>(buffer[i] ^ 0x5A);
}

// Gives the stored form of a text, used to fill BX and to build the expected file.
std::string Xor(std::string text) {
  for (char& c : text) c = static_cast<char>(c ^ 0x5A);
  return text;
}

// The file is read whole in binary; a file that cannot be opened gives an empty string.
std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
  // trunc empties an existing file first, so a shortened stale copy really ends early on disk.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The four raw bytes in host order, matching how the header fields are compared with the file's
// bytes.
std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// 25 bytes long, the size the save events report.
const std::string kBody = "a body kept aside on disk";

class BlobSwapTest : public ::testing::Test {
 protected:
  // Each test starts with one row whose BX holds the XOR form of kBody; id_ is that blob's
  // identifier.
  void SetUp() override {
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    name_ = sqltest::CreateDatabase(folder_.Path() / "s.fdb");
    // The shared session goes through the recording client, so segment fetches can be counted;
    // OpenSession's default library does not record.
    session_ = OpenSession(sqltest::RecordingClient::Path());
    session_->ExecuteImmediate("CREATE TABLE B (ID INTEGER, BB BLOB SUB_TYPE BINARY, BX BLOB SUB_TYPE -5)");
    session_->Commit();
    session_->ExecuteImmediate("INSERT INTO B VALUES (1, ?, ?)",
                               {session_->CreateBlob(kBody), session_->CreateBlob(Xor(kBody))});
    session_->Commit();
    id_ = session_->QueryId("SELECT BX FROM B");
  }

  std::unique_ptr<SqlTestSession> OpenSession(const std::string& library = sqltest::kClientLibrary) {
    auto session = std::make_unique<SqlTestSession>(name_, "", library);
    session->Database().BlobSwapSettings().SetEnabled(true);
    session->Database().BlobSwapSettings().SetSwapDirectory(swap_.string());
    session->Database().SetBlobFilters(&filters_);
    return session;
  }

  std::unique_ptr<TVdBlobStream> StreamOf(SqlTestSession& session, std::vector<Variant> keys,
                                           const std::string& column = "BX") {
    // The key values are shared with the stream as a const TDynArray, and the file name is built
    // from them.
    auto stream = std::make_unique<TVdBlobStream>(2, nullptr, "B", column,
                                                   std::make_shared<const dbclient::TDynArray>(std::move(keys)));
    stream->SetDatabase(&session.Database());
    stream->SetTransaction(&session.Transaction());
    // BX reuses the identifier from SetUp; any other column is read from the row.
    stream->SetBlobID(column == "BX" ? id_ : session.QueryId("SELECT " + column + " FROM B"));
    stream->SetBlobSubType(column == "BX" ? -5 : 0);
    return stream;
  }

  // The swap file of the row (1, "A") as it must be written.
  std::string ExpectedFile() const {
    // The layout is: signature at offset 0, version at 13, identifier words at 17 and 21, body
    // size at 25, key count at 29, then length-prefixed table name (33), column name (38) and key
    // text (42). The stored, still-XORed body starts at 49. The key text joins the keys with
    // underscores, so {1, "A"} becomes "1_A".
    return std::string("VDK$BLOB_BODY") + Int32(1) + Int32(id_.gds_quad_high) +
           Int32(static_cast<int32_t>(id_.gds_quad_low)) + Int32(static_cast<int32_t>(kBody.size())) + Int32(2) +
           Int32(1) + "B" + Int32(2) + "BX" + Int32(3) + "1_A" + Xor(kBody);
  }

  // Returns the number of isc_get_segment calls for one load; 0 means the body came from the swap
  // file.
  long SegmentCalls(sqltest::RecordingClient& recording, SqlTestSession& session, std::vector<Variant> keys) {
    recording.Reset();
    EXPECT_EQ(StreamOf(session, std::move(keys))->AsString(), kBody);
    return recording.CallCount("isc_get_segment");
  }

  testsupport::ScratchFolder folder_;
  // This initializer uses folder_, which is declared earlier and so is already built.
  fs::path swap_ = folder_.Path() / "swap";
  std::string name_;
  // Subtype -5 maps to XorRoutine in both directions.
  TBlobFilterList filters_{{BlobFilterEntry{-5, XorRoutine, XorRoutine}}};
  sqltest::RecordingClient recording_;
  std::unique_ptr<SqlTestSession> session_;
  ISC_QUAD id_{};
};

TEST_F(BlobSwapTest, ALoadedBodyIsKeptInItsRowsFileAndServedFromIt) {
  const fs::path file = swap_ / "B" / "BX" / "1_A.blb";
  // The first load fetches segments from the server and writes the row's file.
  EXPECT_GT(SegmentCalls(recording_, *session_, {1, "A"}), 0);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(FileText(file), ExpectedFile());

  // The second load fetches nothing, and only one file exists for the row.
  EXPECT_EQ(SegmentCalls(recording_, *session_, {1, "A"}), 0);
  auto stream = StreamOf(*session_, {1, "A"});
  stream->AsString();
  EXPECT_TRUE(stream->LoadedFromSwap());
  EXPECT_EQ(std::distance(fs::directory_iterator(swap_ / "B" / "BX"), fs::directory_iterator()), 1);

  // A single key gives its own file.
  StreamOf(*session_, {7})->AsString();
  EXPECT_TRUE(fs::exists(swap_ / "B" / "BX" / "7.blb"));
}

TEST_F(BlobSwapTest, AStaleOrShortFileIsDeletedAndWrittenAgain) {
  const fs::path file = swap_ / "B" / "BX" / "1_A.blb";
  StreamOf(*session_, {1, "A"})->AsString();
  const std::string good = FileText(file);
  struct Case {
    const char* what;
    std::size_t offset;  // the byte changed; npos cuts the last byte off
  };
  // The offsets follow the layout in ExpectedFile: each case flips one bit of one header byte, and
  // the last case drops the final body byte.
  for (const Case& c : {Case{"identifier", 17}, Case{"size", 25}, Case{"key count", 29}, Case{"table", 37},
                        Case{"column", 42}, Case{"key text", 48}, Case{"signature", 0}, Case{"version", 13},
                        Case{"short", std::string::npos}}) {
    SCOPED_TRACE(c.what);
    std::string stale = good;
    if (c.offset == std::string::npos) {
      stale.pop_back();
    } else {
      stale[c.offset] = static_cast<char>(stale[c.offset] ^ 0x01);
    }
    WriteFile(file, stale);
    // A damaged file is not trusted: the body is fetched from the server again and the file is
    // rewritten byte for byte as before.
    EXPECT_GT(SegmentCalls(recording_, *session_, {1, "A"}), 0);
    EXPECT_EQ(FileText(file), good);
  }
}

TEST_F(BlobSwapTest, NamesAndKeyTextsStayInsideTheSwapFolder) {
  // Characters outside letters, digits and _-$# become %XX, so "../x" can no longer climb out of
  // the folder.
  EXPECT_EQ(SwapPathPart("../x"), "%2E%2E%2Fx");
  EXPECT_EQ(SwapPathPart("Az09_-$#"), "Az09_-$#");
  EXPECT_EQ(SwapPathPart("a b%\xC0"), "a%20b%25%C0");
  StreamOf(*session_, {"../x"})->AsString();
  EXPECT_TRUE(fs::exists(swap_ / "B" / "BX" / "%2E%2E%2Fx.blb"));
  EXPECT_FALSE(fs::exists(swap_ / "B" / "x.blb"));
  // The escaped name still finds the saved file, so no segments are fetched.
  EXPECT_EQ(SegmentCalls(recording_, *session_, {"../x"}), 0);
}

TEST_F(BlobSwapTest, TheEventsSeeEveryFileAndMayRefuseIt) {
  TBlobSwapEvents& events = session_->Database().BlobSwapEvents();
  std::vector<std::string> seen;
  bool allow = false;
  events.BeforeSaveBlobToSwap = [&](const std::string& table, const std::string& field,
                                    const dbclient::TDynArray& keys, TVdBlobStream& stream, std::string& name,
                                    bool& can_save) {
    seen.push_back("before save " + table + "." + field + " " + std::to_string(keys.size()) + " " +
                   std::to_string(stream.BlobSize()) + " " + fs::path(name).filename().string());
    // Refusing a save leaves no file, but the body is still returned.
    can_save = allow;
  };
  events.AfterSaveBlobToSwap = [&](const std::string&, const std::string&, const dbclient::TDynArray&,
                                   const std::string& name) { seen.push_back("after save " + name); };
  events.BeforeLoadBlobFromSwap = [&](const std::string&, const std::string&, const dbclient::TDynArray&,
                                      std::string&, bool& can_load) {
    seen.push_back("before load");
    can_load = allow;
  };
  events.AfterLoadBlobFromSwap = [&](const std::string&, const std::string&, const dbclient::TDynArray&,
                                     const std::string&) { seen.push_back("after load"); };
  const fs::path file = swap_ / "B" / "BX" / "1_A.blb";

  StreamOf(*session_, {1, "A"})->AsString();
  EXPECT_FALSE(fs::exists(file));
  allow = true;
  StreamOf(*session_, {1, "A"})->AsString();
  EXPECT_TRUE(fs::exists(file));
  allow = false;
  EXPECT_GT(SegmentCalls(recording_, *session_, {1, "A"}), 0);
  allow = true;
  EXPECT_EQ(SegmentCalls(recording_, *session_, {1, "A"}), 0);
  // Load 1 offers a load and then a refused save. Load 2 finds no file yet, so it saves, and after
  // save gets the full path. Load 3 refuses both, so it reads the server while the file stays.
  // Load 4 is served from the file and saves nothing.
  const std::vector<std::string> expected = {
      "before load", "before save B.BX 2 25 1_A.blb", "before load", "before save B.BX 2 25 1_A.blb",
      "after save " + file.string(), "before load", "before save B.BX 2 25 1_A.blb", "before load", "after load"};
  EXPECT_EQ(seen, expected);
}

TEST_F(BlobSwapTest, SomeBodiesGetNoFile) {
  // A minimum one byte above the 25-byte body keeps this load from being saved.
  session_->Database().BlobSwapSettings().SetMinBlobSize(static_cast<int32_t>(kBody.size()) + 1);
  StreamOf(*session_, {1, "A"})->AsString();
  session_->Database().BlobSwapSettings().SetMinBlobSize(0);

  // A blob not yet in a row has a first identifier word of 0.
  auto temporary = StreamOf(*session_, {2, "T"});
  const ISC_QUAD fresh = session_->CreateBlob("not yet stored");
  ASSERT_EQ(fresh.gds_quad_high, 0);
  temporary->SetBlobID(fresh);
  temporary->SetBlobSubType(0);
  // A blob whose first identifier word is 0 gets no file, though its stream has a table and keys.
  EXPECT_EQ(temporary->AsString(), "not yet stored");

  // Without a table name.
  TVdBlobStream plain;
  plain.SetDatabase(&session_->Database());
  plain.SetTransaction(&session_->Transaction());
  plain.SetBlobID(id_);
  // With the default subtype 0 the filter is not applied, so the stored XOR form comes back.
  EXPECT_EQ(plain.AsString(), Xor(kBody));

  int files = 0;
  // The folder may not exist at all when nothing was ever saved.
  if (fs::exists(swap_)) {
    for (const auto& entry : fs::recursive_directory_iterator(swap_)) files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, 0);
}

TEST_F(BlobSwapTest, ManyThreadsOnOneBlobLeaveOneWellFormedFile) {
  constexpr int kThreads = 8;
  std::vector<std::string> bodies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread opens its own session and loads the same row five times. An error's text is
    // stored in place of the body, so a failure shows its message.
    threads.emplace_back([&, t] {
      try {
        auto session = OpenSession();
        for (int round = 0; round < 5; ++round) {
          bodies[static_cast<std::size_t>(t)] = StreamOf(*session, {1, "A"})->AsString();
        }
      } catch (const std::exception& error) {
        bodies[static_cast<std::size_t>(t)] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bodies, std::vector<std::string>(kThreads, kBody));
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(swap_)) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  }
  // The run must leave exactly one file, with nothing else beside it, holding the well-formed
  // content.
  EXPECT_EQ(files, std::vector<std::string>{"1_A.blb"});
  EXPECT_EQ(FileText(swap_ / "B" / "BX" / "1_A.blb"), ExpectedFile());
}

}  // namespace
}  // namespace sqllayer

// The database's parameter lookups, character-set tests and swap folder while
// not attached, and the parameter block an attach sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dbclient/vd_errors.h"
#include "sqllayer/database/database_parameter_block.h"
#include "sqllayer/database/sql_database.h"

namespace sqllayer {
namespace {

// One unattached case: the lines added to DBParams, then the name ConnectParams reports and the
// two flags expected.
struct CharSetCase {
  std::vector<std::string> params;
  std::string char_set_name;
  bool pass_through;
  bool utf8;
};

class NotAttachedCharSetTest : public ::testing::TestWithParam<CharSetCase> {};

// Without an attachment the flags come only from the text of the lc_ctype line. The id set stays
// {3} whatever that line says.
TEST_P(NotAttachedCharSetTest, AnswersFromTheLcCtypeLine) {
  TVdSqlDatabase database;
  for (const std::string& line : GetParam().params) database.DBParams().Add(line);
  EXPECT_EQ(database.ConnectParams().CharSetName(), GetParam().char_set_name);
  EXPECT_EQ(database.IsPassThroughCharSet(), GetParam().pass_through);
  EXPECT_EQ(database.IsUtf8CharSet(), GetParam().utf8);
  EXPECT_EQ(database.GetUtf8CharSetIds(), (std::set<uint8_t>{3}));
}

// The name matches in any case, with or without the isc_dpb_ prefix, and is returned as spelled.
// UTF8, UTF-8, Unicode_Fss, SQL_TEXT and UTF_FSS all count as UTF-8. A missing line, a line
// without '=', and NONE are pass-through but not UTF-8. OCTETS and code pages are neither. In the
// last case lc_ctype_x is a different name, so the later lc_ctype line wins.
INSTANTIATE_TEST_SUITE_P(
    Lines, NotAttachedCharSetTest,
    ::testing::Values(CharSetCase{{"isc_dpb_lc_ctype=WIN1251"}, "WIN1251", false, false},
                      CharSetCase{{"user_name=A", "LC_CTYPE=UTF8"}, "UTF8", true, true},
                      CharSetCase{{"lc_ctype"}, "", true, false},
                      CharSetCase{{}, "", true, false},
                      CharSetCase{{"lc_ctype=utf8"}, "utf8", true, true},
                      CharSetCase{{"lc_ctype=UTF-8"}, "UTF-8", true, true},
                      CharSetCase{{"lc_ctype=Unicode_Fss"}, "Unicode_Fss", true, true},
                      CharSetCase{{"lc_ctype=SQL_TEXT"}, "SQL_TEXT", true, true},
                      CharSetCase{{"lc_ctype=UTF_FSS"}, "UTF_FSS", true, true},
                      CharSetCase{{"lc_ctype=none"}, "none", true, false},
                      CharSetCase{{"lc_ctype=OCTETS"}, "OCTETS", false, false},
                      CharSetCase{{"lc_ctype_x=UTF8", "lc_ctype=WIN1252"}, "WIN1252", false, false}));

// The list surrounds the real password line with lookalikes. "password_enc" and "Apassword" differ
// in the name itself, so index 2 (isc_dpb_password) is the line found, whatever the case of the
// searched name.
TEST(DatabaseParamsTest, FindParamLineNeedsTheWholeName) {
  TVdSqlDatabase database;
  database.DBParams().Assign(runtime::TStringList{"password_enc=x", "role=R", "isc_dpb_password=secret",
                                                  "XXXXXXXXpassword", "Apassword=no"});
  EXPECT_EQ(database.FindParamLine("password"), 2);
  EXPECT_EQ(database.FindParamLine("PASSWORD"), 2);
  EXPECT_EQ(database.FindParamLine("user_name"), -1);
  // GetParamValue(29) reads the same line that FindParamLine("password") found above.
  EXPECT_EQ(database.GetParamValue(29), "secret");
  // Deleting index 2 shifts the list, so index 2 now holds "XXXXXXXXpassword", which the lookup
  // still reports. That line has no '=', so its value is empty.
  database.DBParams().Delete(2);
  EXPECT_EQ(database.FindParamLine("password"), 2);
  EXPECT_EQ(database.GetParamValue(29), "");
}

// Only the first '=' separates name from value, so "A=B" survives whole. An '=' with nothing after
// it gives an empty value.
TEST(DatabaseParamsTest, ParamValueIsEverythingAfterTheFirstEquals) {
  TVdSqlDatabase database;
  database.DBParams().Assign(runtime::TStringList{"user_name=A=B", "sql_role_name="});
  EXPECT_EQ(database.GetParamValue(28), "A=B");
  EXPECT_EQ(database.GetParamValue(60), "");
  // Codes that match no parameter, including zero and negatives, yield an empty string rather than
  // throwing.
  for (int code : {-1, 0, 84, 1000}) EXPECT_EQ(database.GetParamValue(code), "") << code;
}

// The whole block is compared byte for byte, so any change in item order or encoding shows here.
// The blank line contributes no item, the upper-case prefixed name is accepted, and the spaces
// around 3 are tolerated when the number is read.
TEST(DatabaseParameterBlockTest, TextAndNumberItems) {
  runtime::TStringList params{"user_name=SYSDBA", "", "ISC_DPB_PASSWORD=masterkey", "lc_ctype=UTF8",
                              "num_buffers=300", "sql_dialect= 3 ", "connect_timeout=-1"};
  const std::string expected = std::string("\x01") + "\x1c\x06SYSDBA" + "\x1d\x09masterkey" + "\x30\x04UTF8" +
                               std::string("\x05\x04\x2c\x01\x00\x00", 6) + std::string("\x3f\x04\x03\x00\x00\x00", 6) +
                               "\x39\x04\xff\xff\xff\xff";
  EXPECT_EQ(BuildDatabaseParameterBlock(params), expected);
}

// Names the builder knows but refuses, names it does not know, and an empty name each raise a
// client error that quotes the constant. Bad numbers and over-long texts raise
// std::invalid_argument instead.
TEST(DatabaseParameterBlockTest, UnsupportedUnknownAndBadValuesAreRefused) {
  struct Case {
    std::string line;
    std::string message;
  };
  for (const Case& c : {Case{"force_write=1", "DPB Constant (isc_dpb_force_write) is unsupported."},
                        Case{"isc_dpb_no_such=1", "DPB Constant (isc_dpb_no_such) is unknown."},
                        Case{"=x", "DPB Constant () is unknown."}}) {
    try {
      BuildDatabaseParameterBlock(runtime::TStringList{c.line});
      ADD_FAILURE() << c.line;
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // "many" is not a number, and 99999999999 does not fit in 32 bits.
  EXPECT_THROW(BuildDatabaseParameterBlock(runtime::TStringList{"num_buffers=many"}), std::invalid_argument);
  EXPECT_THROW(BuildDatabaseParameterBlock(runtime::TStringList{"num_buffers=99999999999"}),
               std::invalid_argument);
  // 256 bytes is one more than a single length byte can state.
  EXPECT_THROW(BuildDatabaseParameterBlock(runtime::TStringList{"password=" + std::string(256, 'x')}),
               std::invalid_argument);
  runtime::TStringList many;
  // Each 255-byte item is within the per-item limit on its own, yet the builder refuses the 130 of
  // them together.
  for (int i = 0; i < 130; ++i) many.Add("lc_messages=" + std::string(255, 'm'));
  EXPECT_THROW(BuildDatabaseParameterBlock(many), std::invalid_argument);
}

// With a library name but no database name, Open fails before loading anything. A refused DPB
// constant then fails Open as well, and neither attempt leaves the library loaded or the database
// attached.
TEST(DatabaseTest, OpenRefusesWithoutNameOrWhenParametersAreWrong) {
  TVdSqlDatabase database;
  database.SetLibraryName("libfbclient.so.2");
  try {
    database.Open();
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(std::string(error.what()), "Database name is missing.");
  }
  database.SetDatabaseName("127.0.0.1:/nowhere.fdb");
  database.DBParams().Add("isc_dpb_force_write=1");
  EXPECT_THROW(database.Open(), dbclient::EVdClientError);
  EXPECT_FALSE(database.IsAttached());
  EXPECT_FALSE(database.LibraryLoaded());
}

// Reverses the buffer in place and keeps its size, so applying it twice restores the data. It
// serves as both the read and the write filter below.
void Reverse(dbclient::HeapBlock& buffer, int32_t& size) { std::reverse(buffer.get(), buffer.get() + size); }

// Without a filter list nothing is found and ApplyBlobFilter leaves the bytes alone. Once a list
// is set, only subtype -1 has a filter, and the call passing false runs it, turning "abc" into
// "cba".
TEST(DatabaseTest, BlobFiltersAreTheDatabasesOwnList) {
  TVdSqlDatabase database;
  dbclient::HeapBlock buffer(static_cast<char*>(std::malloc(3)));
  std::memcpy(buffer.get(), "abc", 3);
  int32_t size = 3;
  EXPECT_FALSE(database.HasBlobFilter(-1));
  database.ApplyBlobFilter(buffer, size, -1, true);
  EXPECT_EQ(std::string(buffer.get(), 3), "abc");
  TBlobFilterList filters;
  filters.RegisterFilter(-1, Reverse, Reverse);
  database.SetBlobFilters(&filters);
  EXPECT_TRUE(database.HasBlobFilter(-1));
  EXPECT_FALSE(database.HasBlobFilter(-2));
  database.ApplyBlobFilter(buffer, size, -1, false);
  EXPECT_EQ(std::string(buffer.get(), 3), "cba");
}

TEST(BlobSwapSettingsTest, SwapDirectory) {
  // The program folder comes from /proc/self/exe, so this test needs Linux.
  const std::string program_folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  struct Case {
    bool enabled;
    std::string directory;
    std::string expected;
  };
  // {app_path} matches in any case and becomes the program folder plus '/'. A missing trailing
  // slash is added, an empty directory stays empty, a misspelled token stays as literal text, and
  // a disabled setting reports no directory at all.
  for (const Case& c : {Case{true, "{app_path}swap", program_folder + "/swap/"},
                        Case{true, "{APP_PATH}", program_folder + "/"},
                        Case{true, "/var/tmp/blobs", "/var/tmp/blobs/"},
                        Case{true, "/var/tmp/blobs/", "/var/tmp/blobs/"},
                        Case{true, "", ""},
                        Case{true, "{app_pat}", "{app_pat}/"},
                        Case{false, "{app_path}swap", ""},
                        Case{false, "/var/tmp", ""}}) {
    TBlobSwapSettings settings;
    settings.SetEnabled(c.enabled);
    settings.SetSwapDirectory(c.directory);
    EXPECT_EQ(settings.GetSwapDirectory(), c.expected) << c.directory;
  }
}

}  // namespace
}  // namespace sqllayer

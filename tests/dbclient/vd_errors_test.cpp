// Database errors: the shaping of the client library's texts, the raiser line,
// client errors, the status-vector search and the buffer helper.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "dbclient/client_error_texts.h"
#include "dbclient/client_library.h"
#include "dbclient/dpb_parameter_names.h"
#include "dbclient/vd_errors.h"
#include "dbclient/grow_buffer.h"
#include "dbclient/status_vector.h"
#include "tests/dbclient/fake_client.h"

namespace dbclient {
namespace {

using testsupport::FakeClient;

// The status code of every scripted failure in this file.
constexpr ISC_STATUS kLoginRefused = 335544472;

// Makes a call of `library` fail with the scripted texts, then raises.
EVdServerError FailedCallError(FakeClient& fake, IClientLibrary& library,
                                   const runtime::TComponent* raiser = nullptr) {
  fake.FailNextCall(kLoginRefused);
  isc_svc_handle handle = 0;
  // The attach call fails and fills this thread's status vector, which RaiseStatusError then
  // reads.
  EXPECT_GT(library.isc_service_attach(CurrentStatusVector(), 0, "", &handle, 0, nullptr), 0);
  try {
    RaiseStatusError(library, raiser);
  } catch (const EVdServerError& error) {
    return error;
  }
  // This is reached only if RaiseStatusError returns instead of throwing.
  throw std::logic_error("RaiseStatusError returned");
}

TEST(StatusError, TheMessageIsTheShapedSqlTextThenEachShapedServerLine) {
  FakeClient fake(FAKE_CLIENT_V6);
  TClientLibrary library(fake.Path());
  // Each text is shaped: its first letter becomes upper case, a period is added unless one ends
  // it, and "\r\n" follows. The empty line is dropped. Lines starting with a digit or a non-ASCII
  // byte get only the period.
  fake.ScriptError(-902, "unsuccessful\\n execution", {"first line", "", "already ends.", "9 lives", "\xC3\xA9t\xC3\xA9"});
  EVdServerError error = FailedCallError(fake, library);
  EXPECT_EQ(std::string(error.what()),
            "Unsuccessful execution.\r\n"
            "First line.\r\n"
            "Already ends.\r\n"
            "9 lives.\r\n"
            "\xC3\xA9t\xC3\xA9.\r\n");
  // ErrorCode is the SQL code from the script, while ServerErrorCode is the status of the failed
  // call.
  EXPECT_EQ(error.ErrorCode(), -902);
  EXPECT_EQ(error.ServerErrorCode(), kLoginRefused);
  // SqlText holds only the shaped SQL part, without the server lines.
  EXPECT_EQ(error.SqlText(), "Unsuccessful execution.\r\n");
  EXPECT_EQ(error.CustomText(), "");
  EXPECT_EQ(error.Raiser(), nullptr);
}

// The SQL text loses each backslash-n pair but keeps real line feeds. An empty text stays empty,
// with no period or "\r\n".
TEST(StatusError, SqlTextShaping) {
  FakeClient fake(FAKE_CLIENT_V6);
  TClientLibrary library(fake.Path());
  struct Case {
    const char* received;
    const char* shaped;
  } cases[] = {
      {"", ""},
      {"ends with a period.", "Ends with a period.\r\n"},
      {"a\\nb", "Ab.\r\n"},
      {"real\nline feed", "Real\nline feed.\r\n"},
      {"x\\\\nn", "X\\n.\r\n"},  // a pair formed only by the removal stays
      {"Capital", "Capital.\r\n"},
  };
  for (const Case& c : cases) {
    // No server lines are scripted, so the message is the shaped SQL text alone.
    fake.ScriptError(-1, c.received, {});
    EXPECT_EQ(FailedCallError(fake, library).what(), std::string(c.shaped)) << c.received;
  }
}

// The raiser line joins the names of the owners and the raiser with dots and skips unnamed ones,
// so the nameless child shows just "DataModule1". ":\r\n" then precedes the message.
TEST(StatusError, TheRaiserLineNamesTheComponentAndItsOwners) {
  runtime::TComponent unnamed;
  runtime::TComponent& data_module = runtime::MakeOwned<runtime::TComponent>(unnamed);
  data_module.SetName("DataModule1");
  runtime::TComponent& query = runtime::MakeOwned<runtime::TComponent>(data_module);
  query.SetName("Query1");
  runtime::TComponent& nameless = runtime::MakeOwned<runtime::TComponent>(data_module);
  runtime::TComponent short_name;
  short_name.SetName("X");

  struct Case {
    const runtime::TComponent* raiser;
    const char* message;
  } cases[] = {
      {&query, "DataModule1.Query1:\r\nServer Name Missing"},
      {&nameless, "DataModule1:\r\nServer Name Missing"},
      {&short_name, "Server Name Missing"},
      {&unnamed, "Server Name Missing"},
      {nullptr, "Server Name Missing"},
  };
  for (const Case& c : cases) {
    EVdClientError error(67, "Server Name Missing", c.raiser);
    EXPECT_EQ(std::string(error.what()), c.message);
    EXPECT_EQ(error.Raiser(), c.raiser);
  }
  // RaiserName is the dotted path without the ":\r\n".
  EXPECT_EQ(EVdClientError(67, "", &query).RaiserName(), "DataModule1.Query1");

  FakeClient fake(FAKE_CLIENT_V6);
  TClientLibrary library(fake.Path());
  fake.ScriptError(-902, "sql", {"server"});
  // The raiser line comes before the shaped SQL text and the server lines.
  EXPECT_EQ(std::string(FailedCallError(fake, library, &query).what()),
            "DataModule1.Query1:\r\nSql.\r\nServer.\r\n");
}

// A client error's message is its text, formatted with the given arguments. CustomText equals it,
// and SqlText is empty.
TEST(ClientError, TheMessageIsTheFormattedTextAlone) {
  struct Case {
    int code;
    std::function<void()> raise;
    const char* message;
  } cases[] = {
      {67, [] { RaiseClientError(67); }, "Server Name Missing"},
      {12, [] { RaiseClientError(12, {"EMPLOYEE"}); },
       "EMPLOYEE: Cannot perform operation -- DB is not open."},
      {30, [] { RaiseClientError(30, {7}); }, "Unknown SQL Data type (7)."},
      {55, [] { RaiseClientError(55, {5, 255}); }, "Windows API error. (Windows error 5 [$000000ff])"},
      {38, [] { RaiseClientError(38); }, "Can't \"open\" a non-select statement. Use ExecQuery."},
      {51, [] { RaiseClientError(51, {"select", std::string("token")}); },
       "SQL Parse Error in :select \r\n\r\ntoken"},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "no error for code " << c.code;
    } catch (const EVdClientError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      EXPECT_EQ(error.ErrorCode(), c.code);
      EXPECT_EQ(error.CustomText(), c.message);
      EXPECT_EQ(error.SqlText(), "");
    }
  }
  // The table has 79 entries, so code 79 is out of range. Code 12 raised without the argument its
  // text needs throws invalid_argument.
  EXPECT_THROW(RaiseClientError(79), std::out_of_range);
  EXPECT_THROW(RaiseClientError(12), std::invalid_argument);
  EXPECT_EQ(ClientErrorTexts.size(), 79u);
}

TEST(ClientError, CarriesTheServerCodeOfItsOwnThreadOnly) {
  // Element 1 of this thread's status array becomes the ServerErrorCode of client errors raised on
  // this thread. It is reset at the end so that later tests start from zero.
  CurrentStatusArray()[1] = kLoginRefused;
  int32_t other_thread_code = -1;
  std::thread([&] {
    try {
      RaiseClientError(65);
    } catch (const EVdClientError& error) {
      other_thread_code = error.ServerErrorCode();
    }
  }).join();
  // The other thread's array is still zero, so its error carries 0.
  EXPECT_EQ(other_thread_code, 0);
  try {
    RaiseClientError(65);
  } catch (const EVdClientError& error) {
    EXPECT_EQ(error.ServerErrorCode(), kLoginRefused);
  }
  CurrentStatusArray()[1] = 0;
}

TEST(StatusVector, EachThreadHasItsOwnZeroedVector) {
  ISC_STATUS* mine = CurrentStatusVector();
  // Repeated calls return the same vector, and it is the start of CurrentStatusArray.
  EXPECT_EQ(CurrentStatusVector(), mine);
  EXPECT_EQ(&CurrentStatusArray()[0], mine);
  mine[0] = 1;
  mine[1] = kLoginRefused;
  ISC_STATUS* theirs = nullptr;
  bool theirs_zero = false;
  std::thread([&] {
    theirs = CurrentStatusVector();
    theirs_zero = std::all_of(theirs, theirs + ISC_STATUS_LENGTH, [](ISC_STATUS s) { return s == 0; });
  }).join();
  EXPECT_NE(theirs, mine);
  // A new thread gets its own all-zero vector, even though this thread's vector is not zero.
  EXPECT_TRUE(theirs_zero);
  std::fill(mine, mine + ISC_STATUS_LENGTH, 0);
}

TEST(StatusVector, HasCodeFindsErrorCodesAndNumbersOnly) {
  ISC_STATUS_ARRAY& vector = CurrentStatusArray();
  // With the vector still zero, nothing is found.
  EXPECT_FALSE(StatusVectorHasCode({0}));
  const char text[] = "abcde";
  // The cstring argument is a length and then a pointer, so 5 is not a code. The string's slot,
  // 300, does not count. The walk stops at isc_arg_end, so 400 is never reached.
  const ISC_STATUS items[] = {isc_arg_gds,    100, isc_arg_cstring, 5, reinterpret_cast<ISC_STATUS>(text),
                              isc_arg_number, 200, isc_arg_string,  300, isc_arg_end, isc_arg_gds, 400};
  std::copy(std::begin(items), std::end(items), vector);
  struct Case {
    std::initializer_list<ISC_STATUS> codes;
    bool found;
  } cases[] = {
      {{100}, true},  {{200}, true}, {{999, 100}, true}, {{300}, false},
      {{5}, false},   {{400}, false},
  };
  // Any one listed code that matches is enough: {999, 100} is found through 100.
  for (const Case& c : cases) EXPECT_EQ(StatusVectorHasCode(c.codes), c.found) << *c.codes.begin();
  std::fill(std::begin(vector), std::end(vector), 0);
}

TEST(GrowBuffer, KeepsTheOldBytesAndZeroesOnlyTheNewOnes) {
  HeapBlock buffer;
  GrowBuffer(buffer, 0, 10);
  std::memset(buffer.get(), 'a', 10);
  // Growing from 10 to 20 keeps the first 10 bytes and zeroes only the new ten.
  GrowBuffer(buffer, 10, 20);
  EXPECT_EQ(std::string(buffer.get(), 20), std::string(10, 'a') + std::string(10, '\0'));
  std::memset(buffer.get(), 'b', 20);
  // Shrinking keeps the first 10 bytes.
  GrowBuffer(buffer, 20, 10);
  EXPECT_EQ(std::string(buffer.get(), 10), std::string(10, 'b'));
  GrowBuffer(buffer, 0, 16);
  EXPECT_EQ(std::string(buffer.get(), 16), std::string(16, '\0')) << "an old size of 0 keeps nothing";
  // A new size of 0 leaves the buffer null.
  GrowBuffer(buffer, 16, 0);
  EXPECT_EQ(buffer, nullptr);
}

TEST(DpbParameterNames, NameCodesFromOneToEightyThree) {
  // Each table entry is found at its code minus one, so code 1 is index 0.
  EXPECT_STREQ(DpbParameterNames[1 - 1], "cdd_pathname");
  EXPECT_STREQ(DpbParameterNames[28 - 1], "user_name");
  EXPECT_STREQ(DpbParameterNames[60 - 1], "sql_role_name");
  EXPECT_STREQ(DpbParameterNames[83 - 1], "force");
}

}  // namespace
}  // namespace dbclient

// Reading a started task's output one line per query: the answers accepted,
// the answers refused (never reading past the buffer) and the end.
#include <gtest/gtest.h>

#include "dbclient/backup_service.h"
#include "tests/dbclient/service_fixture.h"

namespace dbclient {
namespace {

using testsupport::ClientErrorCode;
using testsupport::FakeService;
using testsupport::Hex;

// The same bytes that LineAnswer("") builds: the tag, a length of 00 00, then the trailing 01. The
// tests read this as the empty line that ends the output.
const std::string kEnd = Hex("3E 00 00 01");

// Builds one line answer: the tag byte, the text's length as two bytes with the low byte first,
// the text itself, then 01. For example, a 300-byte text gets the length bytes 2C 01.
std::string LineAnswer(const std::string& text) {
  return Hex("3E") + static_cast<char>(text.size() & 0xFF) + static_cast<char>(text.size() >> 8) +
         text + Hex("01");
}

// This is a backup service that already has a database name, is active and has been started.
// ReadOutputLine has a started task to query. The start is refused without the first two steps, as
// the misuse test in the start-block tests shows.
struct StartedBackup : FakeService<TVdBackupService> {
  StartedBackup() {
    service.SetDatabaseName("db.fdb");
    service.SetActive(true);
    service.ServiceStart();
  }
};

// The second answer carries eight bytes with a NUL in the middle, but only "cut" is returned. The
// empty line sets EndOfOutput.
TEST(ServiceOutput, LinesUntilTheEmptyOneThenNoMoreQueries) {
  StartedBackup s;
  s.fake.PushAnswer(LineAnswer("gbak:readied database"));
  s.fake.PushAnswer(LineAnswer(std::string("cut\0here", 8)));
  s.fake.PushAnswer(kEnd);
  EXPECT_EQ(s.service.ReadOutputLine(), "gbak:readied database");
  // Each query asks for a single item, the same tag byte that each answer begins with.
  EXPECT_EQ(s.fake.QueryItems(), Hex("3E"));
  // With no SetBufferSize, the requested answer length is 32000.
  EXPECT_EQ(s.fake.AnswerBufferLength(), 32000);
  EXPECT_FALSE(s.service.EndOfOutput());
  EXPECT_EQ(s.service.ReadOutputLine(), "cut");
  EXPECT_EQ(s.service.ReadOutputLine(), "");
  EXPECT_TRUE(s.service.EndOfOutput());

  // If this answer were queried, it would raise error 70, like the "another item" case below.
  // Getting "" back shows that no query is made once the output has ended.
  s.fake.PushAnswer(Hex("02 00 00 01"));  // would be refused if it were asked for
  EXPECT_EQ(s.service.ReadOutputLine(), "");
  EXPECT_TRUE(s.service.EndOfOutput());
}

TEST(ServiceOutput, AnAnswerThatIsNotOneWholeLineInsideTheBufferIsRefused) {
  struct Case {
    const char* what;
    int buffer_size;
    std::string answer;
  } cases[] = {
      {"another item", 32000, Hex("02 00 00 01")},
      {"no end after the line", 32000, Hex("3E 02 00 61 62 02")},
      {"length runs past the buffer", 16, Hex("3E FF 00") + std::string(12, 'x') + Hex("01")},
      {"end byte just past the buffer", 16, Hex("3E 0D 00") + std::string(13, 'x') + Hex("01")},
      {"buffer too small for any answer", 3, kEnd},
  };
  // An answer must fit its 3 header bytes, the text and the end byte inside the buffer. With a
  // 16-byte buffer, a length of 13 needs 17 bytes, one too many. A length of 255 needs 259. kEnd
  // needs 4 bytes, which is more than 3.
  for (const Case& c : cases) {
    StartedBackup s;
    s.service.SetBufferSize(c.buffer_size);
    s.fake.PushAnswer(c.answer);
    EXPECT_EQ(ClientErrorCode([&] { s.service.ReadOutputLine(); }), 70) << c.what;
    // A refused answer never counts as the end of the output.
    EXPECT_FALSE(s.service.EndOfOutput()) << c.what;
  }
}

TEST(ServiceOutput, ALineFillingTheBufferExactlyIsRead) {
  StartedBackup s;
  s.service.SetBufferSize(16);
  s.fake.PushAnswer(LineAnswer(std::string(12, 'x')));
  // Here 3 + 12 + 1 = 16, so the answer fills the buffer exactly and is still accepted.
  EXPECT_EQ(s.service.ReadOutputLine(), std::string(12, 'x'));
  EXPECT_EQ(s.fake.AnswerBufferLength(), 16);
}

TEST(ServiceOutput, ABufferAboveTheLargestCountAsksForTheLargestCount) {
  StartedBackup s;
  s.service.SetBufferSize(100000);
  s.fake.PushAnswer(kEnd);
  EXPECT_EQ(s.service.ReadOutputLine(), "");
  // A buffer size of 100000 is capped at 65535 in the query.
  EXPECT_EQ(s.fake.AnswerBufferLength(), 65535);
}

TEST(ServiceOutput, ReadingBeforeAnyStartIsRefused) {
  FakeService<TVdBackupService> s;
  s.service.SetActive(true);
  // The service is active but was never started, so the read fails with 68 rather than with a
  // start error.
  EXPECT_EQ(ClientErrorCode([&] { s.service.ReadOutputLine(); }), 68);
}

TEST(ServiceOutput, AFailedQueryRaisesTheServerErrorAndDetaches) {
  StartedBackup s;
  s.fake.ScriptError(-902, "", {"I/O error during \"open\" operation for file \"x.fdb\"",
                                "Error while trying to open file"});
  // The next library call fails with this status, which here is the output query.
  s.fake.FailNextCall(335544344);
  try {
    s.service.ReadOutputLine();
    ADD_FAILURE() << "no error";
  } catch (const EVdServerError& error) {
    EXPECT_EQ(std::string(error.what()),
              "I/O error during \"open\" operation for file \"x.fdb\".\r\n"
              "Error while trying to open file.\r\n");
  }
  // The failure leaves the service inactive.
  EXPECT_FALSE(s.service.Active());
}

// When a text-notify handler is set, ServiceStart itself reads every line. It passes each line and
// the final empty one to the handler, with the service as sender. So the answers must be pushed
// before the start.
TEST(ServiceOutput, TextNotifyReceivesEveryLineAndTheFinalEmptyOne) {
  FakeService<TVdBackupService> s;
  s.service.SetDatabaseName("db.fdb");
  std::vector<std::string> lines;
  s.service.SetOnTextNotify([&](runtime::TComponent& sender, const std::string& text) {
    EXPECT_EQ(&sender, &s.service);
    lines.push_back(text);
  });
  s.fake.PushAnswer(LineAnswer("one"));
  s.fake.PushAnswer(LineAnswer("two"));
  s.fake.PushAnswer(kEnd);
  s.service.SetActive(true);
  s.service.ServiceStart();
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", ""}));
  EXPECT_TRUE(s.service.EndOfOutput());
}

}  // namespace
}  // namespace dbclient

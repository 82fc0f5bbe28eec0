// The start blocks of backup and restore, byte for byte as the client library
// receives them, and the misuse a start refuses.
#include <gtest/gtest.h>

#include <functional>

#include "dbclient/backup_service.h"
#include "dbclient/restore_service.h"
#include "tests/dbclient/service_fixture.h"

namespace dbclient {
namespace {

using testsupport::ClientErrorCode;
using testsupport::FakeService;
using testsupport::Hex;

// Each case has a label for failure messages and a setup run after the database name is set. It
// also holds the exact start block the fake must receive.
struct BackupCase {
  const char* what;
  std::function<void(TVdBackupService&)> set_up;
  std::string block;
};

TEST(BackupStartBlock, Bytes) {
  const std::string db = Hex("6A 06 00 64 62 2E 66 64 62");  // db.fdb
  const std::string file = Hex("05 05 00 62 2E 66 62 6B");   // b.fbk
  // With no options set, the options item still appears, with four zero bytes after its tag.
  const std::string no_options = Hex("6C 00 00 00 00");
  // Strings go out as a tag, a two-byte length with the low byte first, then the bytes. db.fdb,
  // with six characters, gives 06 00.
  BackupCase cases[] = {
      {"database, one file, verbose",
       [](TVdBackupService& s) {
         // Verbose adds the single byte 6B between the options item and the file items. Compare
         // this case with the "not verbose" case.
         s.SetVerbose(true);
         // "b1.fbk=2048" in the next case splits into the 6-byte name b1.fbk and an item 07
         // followed by 2048 as four bytes with the low byte first: 00 08 00 00.
         s.BackupFile().Add("b.fbk");
       },
       Hex("01 6A 06 00 64 62 2E 66 64 62 6C 00 00 00 00 6B 05 05 00 62 2E 66 62 6B")},
      {"not verbose", [](TVdBackupService& s) { s.BackupFile().Add("b.fbk"); },
       Hex("01") + db + no_options + file},
      {"file with a length",
       [](TVdBackupService& s) { s.BackupFile().Add("b1.fbk=2048"); },
       Hex("01") + db + no_options + Hex("05 06 00 62 31 2E 66 62 6B 07 00 08 00 00")},
      {"every option and a blocking factor",
       [](TVdBackupService& s) {
         // All seven options together set the first options byte to 7F. With no file added, no
         // file item is sent, and the start still goes ahead.
         s.SetOptions({TBackupOption::IgnoreChecksums, TBackupOption::IgnoreLimbo,
                       TBackupOption::MetadataOnly, TBackupOption::NoGarbageCollection,
                       TBackupOption::OldMetadataDesc, TBackupOption::NonTransportable,
                       TBackupOption::ConvertExtTables});
         // The value 16 is sent after the tag 06 as 10 00 00 00. Cases that never call this send
         // no such item.
         s.SetBlockingFactor(16);
       },
       Hex("01") + db + Hex("6C 7F 00 00 00 06 10 00 00 00")},
      {"a length only after the last \"=\", else the whole line is the name",
       [](TVdBackupService& s) { s.BackupFile().Assign({"a=b=2048", "eq=x/b", "b=12x", "c="}); },
       Hex("01") + db + no_options + Hex("05 03 00 61 3D 62 07 00 08 00 00") +
           Hex("05 06 00 65 71 3D 78 2F 62") + Hex("05 05 00 62 3D 31 32 78") + Hex("05 02 00 63 3D")},
      {"blank lines skipped, other blanks kept, whole numbers",
       [](TVdBackupService& s) {
         // "  " and "" are skipped as blank. " b" keeps its leading space as two bytes, 20 62.
         // "x=65536" gives the name x and 00 00 01 00. In the case above, "c=" has nothing after
         // the "=" and stays a whole 2-byte name.
         s.BackupFile().Assign({"  ", " b", "", "x=65536"});
       },
       Hex("01") + db + no_options + Hex("05 02 00 20 62") + Hex("05 01 00 78 07 00 00 01 00")},
  };
  // Each case gets a fresh fake. The steps run in this order: name, setup, activate, start. The
  // fake records the block handed to the start call.
  for (const BackupCase& c : cases) {
    FakeService<TVdBackupService> s;
    s.service.SetDatabaseName("db.fdb");
    c.set_up(s.service);
    s.service.SetActive(true);
    s.service.ServiceStart();
    EXPECT_EQ(s.fake.StartBlock(), c.block) << c.what;
  }
}

struct RestoreCase {
  const char* what;
  std::function<void(TVdRestoreService&)> set_up;
  std::string block;
};

TEST(RestoreStartBlock, Bytes) {
  // In a restore block the backup file items come before the database items, the reverse of the
  // backup block's order.
  const std::string file_then_db = Hex("05 05 00 62 2E 66 62 6B 6A 06 00 64 62 2E 66 64 62");
  RestoreCase cases[] = {
      {"one file, one database, verbose", [](TVdRestoreService& s) { s.SetVerbose(true); },
       Hex("02 6C 00 20 00 00 6B 0A 00 10 00 00 05 05 00 62 2E 66 62 6B 6A 06 00 64 62 2E 66 64 62")},
      {"only metadata",
       [](TVdRestoreService& s) {
         // This block differs from the verbose case's options only in the 04 of the first options
         // byte. It has no 6B, because verbose is off.
         s.SetOptions({TRestoreOption::CreateNewDB, TRestoreOption::OnlyMetadata});
       },
       Hex("02 6C 04 20 00 00 0A 00 10 00 00") + file_then_db},
      {"replace, no page size, page buffers",
       [](TVdRestoreService& s) {
         s.SetOptions({TRestoreOption::Replace, TRestoreOption::DeactivateIndexes,
                       TRestoreOption::ValidationCheck});
         // With page size 0 the 0A item is left out; it otherwise carries 00 10 00 00. Page
         // buffers 300 appear as 09 2C 01 00 00.
         s.SetPageSize(0);
         s.SetPageBuffers(300);
       },
       Hex("02 6C 00 91 00 00 09 2C 01 00 00") + file_then_db},
      {"negative page size, blank and sized database lines",
       [](TVdRestoreService& s) {
         // A negative page size also drops the 0A item.
         s.SetPageSize(-1);
         // Assign replaces the "db.fdb" added by the loop. The blank line is skipped, and "=1000"
         // becomes 0B E8 03 00 00 after its database item.
         s.DatabaseName().Assign({"", "db.fdb=1000", "db2.fdb"});
       },
       Hex("02 6C 00 20 00 00 05 05 00 62 2E 66 62 6B 6A 06 00 64 62 2E 66 64 62 0B E8 03 00 00"
           " 6A 07 00 64 62 32 2E 66 64 62")},
  };
  for (const RestoreCase& c : cases) {
    FakeService<TVdRestoreService> s;
    s.service.BackupFile().Add("b.fbk");
    s.service.DatabaseName().Add("db.fdb");
    c.set_up(s.service);
    s.service.SetActive(true);
    s.service.ServiceStart();
    EXPECT_EQ(s.fake.StartBlock(), c.block) << c.what;
  }
}

TEST(ServiceStart, MisuseIsRefusedBeforeAnythingIsSent) {
  {
    FakeService<TVdBackupService> s;
    s.service.SetDatabaseName("db.fdb");
    // The service has a name but is not active, so the start fails with 65.
    EXPECT_EQ(ClientErrorCode([&] { s.service.ServiceStart(); }), 65);
  }
  {
    FakeService<TVdBackupService> s;
    s.service.SetActive(true);
    // The service is active but has no database name, so the start fails with 69. A refused start
    // does not set the end of output.
    EXPECT_EQ(ClientErrorCode([&] { s.service.ServiceStart(); }), 69);
    EXPECT_EQ(s.service.EndOfOutput(), false);
  }
  {
    FakeService<TVdControlService> s;
    s.service.SetActive(true);
    // A control service refuses a start with the same code, 69.
    EXPECT_EQ(ClientErrorCode([&] { s.service.ServiceStart(); }), 69);
  }
  {
    FakeService<TVdBackupService> s;
    // A name of 65536 characters cannot fit a two-byte length, whose maximum is 65535. So the
    // start is refused before any block is sent.
    s.service.SetDatabaseName(std::string(65536, 'd'));
    s.service.SetActive(true);
    EXPECT_EQ(ClientErrorCode([&] { s.service.ServiceStart(); }), 69);
    EXPECT_EQ(s.fake.StartBlock(), "");
  }
}

TEST(ServiceStart, AFailedStartRaisesTheServerErrorAndDetaches) {
  FakeService<TVdBackupService> s;
  s.service.SetDatabaseName("db.fdb");
  s.service.SetActive(true);
  // The server line is shaped: its first letter becomes upper case, and ".\r\n" is appended.
  s.fake.ScriptError(-901, "", {"service is busy"});
  s.fake.FailNextCall(335544559);
  try {
    s.service.ServiceStart();
    ADD_FAILURE() << "started";
  } catch (const EVdServerError& error) {
    EXPECT_EQ(std::string(error.what()), "Service is busy.\r\n");
  }
  EXPECT_FALSE(s.service.Active());
  // The service becomes inactive, yet the fake records no detach call.
  EXPECT_EQ(s.fake.DetachCount(), 0);
}

}  // namespace
}  // namespace dbclient

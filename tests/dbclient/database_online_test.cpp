// The online check of a database against the local server: online, each
// shutdown mode the server's properties service sets, a database that is not
// there, and values that its parameter block cannot hold.
#include "dbclient/database_online.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbclient/client_library_cache.h"
#include "dbclient/vd_errors.h"
#include "platform/scheduler/run_program.h"
#include "tests/dbclient/server_service.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace dbclient {
namespace {

using namespace testsupport;

bool IsOnline(const std::string& path) {
  return DatabaseIsOnline(*AcquireClientLibrary(ClientLibraryName()), std::string(kServerHost) + ":" + path, kUser,
                          kPassword);
}

TEST(DatabaseIsOnline, OnlyAnOnlineDatabaseIsOnline) {
  ASSERT_TRUE(FirebirdServerAnswers());
  ScratchFolder folder;
  struct Case {
    const char* name;
    const char* mode;  // the shutdown mode the properties service sets; nullptr: online
    bool online;
  } cases[] = {{"online", nullptr, true},
               {"läden-online", nullptr, true},
               {"single", "prp_sm_single", false},
               {"multi", "prp_sm_multi", false},
               {"full", "prp_sm_full", false},
               {"läden-full", "prp_sm_full", false}};
  for (const Case& c : cases) {
    const std::string path = (folder.Path() / (std::string(c.name) + ".fdb")).string();
    SCOPED_TRACE(path);
    CreateSampleDatabase(path);
    if (c.mode) {
      const platform::ProgramResult shutdown =
          platform::RunProgram({"fbsvcmgr", std::string(kServerHost) + ":service_mgr", "-user", kUser, "-password",
                                kPassword, "action_properties", "dbname", path, "prp_shutdown_mode", c.mode,
                                "prp_force_shutdown", "0"});
      ASSERT_EQ(shutdown.exit_status, 0) << shutdown.errors;
    }

    EXPECT_EQ(IsOnline(path), c.online);
  }
}

TEST(DatabaseIsOnline, ADatabaseThatIsNotThereRaisesTheServersError) {
  ASSERT_TRUE(FirebirdServerAnswers());
  ScratchFolder folder;
  const std::string path = (folder.Path() / "missing.fdb").string();
  try {
    IsOnline(path);
    FAIL() << "no error";
  } catch (const EVdError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("I/O error during \"open\" operation for file \"" + path + "\""));
  }
}

// A user name or password longer than the one length byte of the database
// parameter block can count, or an attach string longer than its 16-bit
// count, is refused before anything is sent: counted modulo 256, the rest of
// a password would reach the server as items of the block of its own, here
// another user name and password.
TEST(DatabaseIsOnline, ValuesTooLongForTheParameterBlockAreRefusedBeforeAnAttach) {
  ASSERT_TRUE(FirebirdServerAnswers());
  ScratchFolder folder;
  const std::string path = (folder.Path() / "online.fdb").string();
  CreateSampleDatabase(path);
  const std::string database = std::string(kServerHost) + ":" + path;
  // 44 bytes of password, then what a wrapped length leaves as block items:
  // a message-language item filling up to the credentials of the server's
  // administrator (300 = 256 + 44).
  const std::string filler(235, 'm');
  const std::string smuggling = std::string(44, 'x') + '\x2f' + static_cast<char>(filler.size()) + filler +
                                "\x1c\x06" + kUser + "\x1d\x09" + kPassword;
  ASSERT_EQ(smuggling.size(), 300u);
  struct Case {
    std::string database, user, password, message;
  } cases[] = {
      {database, kUser, std::string(300, 'p'),
       "The password is too long for the database parameter block: 300 bytes, at most 255."},
      {database, "nobody-such", smuggling,
       "The password is too long for the database parameter block: 300 bytes, at most 255."},
      {database, std::string(256, 'u'), kPassword,
       "The user name is too long for the database parameter block: 256 bytes, at most 255."},
      {database + std::string(40000 - database.size(), '/'), kUser, kPassword,
       "The attach string is too long: 40000 bytes, at most 32767."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      DatabaseIsOnline(*AcquireClientLibrary(ClientLibraryName()), c.database, c.user, c.password);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace dbclient

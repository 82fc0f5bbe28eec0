// The online check of a database against the local server: online, each
// shutdown mode the server's properties service sets, and a database that
// is not there.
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

}  // namespace
}  // namespace dbclient

// Abort of a backup of a database of some hundred MB on the local server:
// the server's backup is ended early, through the one attachment that the
// service's work holds, found by the service connection's own address also
// when the server is reached by another name; a connection that the test
// holds to the same database lives on. Work that cannot be ended so is named
// with the reason, and the run waits until the server has ended it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/runs/backup_run.h"
#include "app/runs/service_task.h"
#include "app/runs/service_work_stop.h"
#include "dbclient/backup_service.h"
#include "dbclient/client_library_cache.h"
#include "dbclient/status_vector.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The local server under the name "localhost" (with the port it listens on,
// when one is given): the client connects from another address than the
// tests' own name of the server would have it.
std::string ServerByName() {
  const std::string host = testsupport::kServerHost;
  const std::size_t port = host.find('/');
  return "localhost" + (port == std::string::npos ? "" : host.substr(port));
}

// An attachment of the test's own to a database, held open.
class HeldAttachment {
 public:
  explicit HeldAttachment(const std::string& database)
      : library_(dbclient::AcquireClientLibrary(testsupport::ClientLibraryName())) {
    const std::string name = std::string(testsupport::kServerHost) + ":" + database;
    std::string parameters(1, static_cast<char>(isc_dpb_version1));
    for (const auto& [code, value] : {std::pair{isc_dpb_user_name, std::string(testsupport::kUser)},
                                      std::pair{isc_dpb_password, std::string(testsupport::kPassword)}}) {
      parameters += static_cast<char>(code);
      parameters += static_cast<char>(value.size());
      parameters += value;
    }
    library_->isc_attach_database(dbclient::CurrentStatusVector(), static_cast<short>(name.size()), name.c_str(),
                                  &handle_, static_cast<short>(parameters.size()), parameters.data());
  }
  ~HeldAttachment() {
    ISC_STATUS_ARRAY ignored;
    if (handle_) library_->isc_detach_database(ignored, &handle_);
  }

  // Whether the server still answers on the attachment.
  bool Answers() {
    if (!handle_) return false;
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32] = {};
    return library_->isc_database_info(dbclient::CurrentStatusVector(), &handle_, sizeof items, items,
                                       sizeof answer, answer) == 0 &&
           answer[0] == isc_info_attachment_id;
  }

 private:
  std::shared_ptr<dbclient::IClientLibrary> library_;
  isc_db_handle handle_ = 0;
};

class BackupAbort : public ::testing::Test {
 protected:
  // About 350 MB of rows that the server's record compression cannot shrink;
  // its backup takes the server some seconds.
  static void SetUpTestSuite() {
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    folder_ = new testsupport::ScratchFolder;
    database_ = new std::string((folder_->Path() / "large.fdb").string());
    testsupport::RunIsql(testsupport::CreateDatabaseStatement(*database_) +
                         "CREATE TABLE ROWS_OF_TEXT (ID INTEGER NOT NULL, BODY VARCHAR(1000));\n"
                         "COMMIT;\n"
                         "SET TERM ^;\n"
                         "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 300000) DO BEGIN\n"
                         "  INSERT INTO ROWS_OF_TEXT VALUES (:i, RPAD('', 1000, HASH('a' || :i) || HASH('b' || :i)));\n"
                         "  i = i + 1; END END^\n"
                         "SET TERM ;^\n"
                         "COMMIT;\n");
  }
  static void TearDownTestSuite() {
    delete database_;
    delete folder_;
  }

  static app::TBackupTaskSettings Task(const std::string& server, const std::string& repository) {
    app::TBackupTaskSettings task;
    task.User = testsupport::kUser;
    task.Pass = testsupport::kPassword;
    task.Server = server;
    task.Location = repository;
    task.DB = *database_;
    return task;
  }

  static std::string Repository(const std::string& name) {
    const fs::path path = folder_->Path() / name;
    fs::create_directories(path);
    fs::permissions(path, fs::perms::all | fs::perms::sticky_bit);
    return path.string();
  }

  static testsupport::ScratchFolder* folder_;
  static std::string* database_;
};

testsupport::ScratchFolder* BackupAbort::folder_ = nullptr;
std::string* BackupAbort::database_ = nullptr;

const char* const kServerForms[] = {testsupport::kServerHost, "by name"};

std::string ServerOf(const std::string& form) { return form == "by name" ? ServerByName() : form; }

// The user presses "Abort!" at the server's first line: the log window says
// that the run waits for the server, the server ends its backup, the run
// removes what it made and says so last.
TEST_F(BackupAbort, AnAbortEndsTheServersBackupAndNoOtherAttachment) {
  for (const std::string form : kServerForms) {
    SCOPED_TRACE(form);
    HeldAttachment held(*database_);
    ASSERT_TRUE(held.Answers());
    const std::string repository = Repository("abort " + form);
    LogRecorder log;
    log.answer = [](const LogCall& call) { return !call.batched; };

    app::PerformBackup(Task(ServerOf(form), repository), true, log.Callback());

    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(std::vector(lines.end() - 2, lines.end()),
                ElementsAre("Waiting for the server to stop the backup...", "Backup aborted by user!"))
        << ::testing::PrintToString(lines);
    EXPECT_THAT(FolderEntries(repository), IsEmpty());
    EXPECT_TRUE(held.Answers()) << "the test's own attachment was ended";
  }
}

// The service's work ends midway once the attachment it holds is ended: the
// server's output reports the shutdown instead of a finished backup.
TEST_F(BackupAbort, EndingTheServicesWorkStopsTheServersBackupMidway) {
  for (const std::string form : kServerForms) {
    SCOPED_TRACE(form);
    HeldAttachment held(*database_);
    const app::TBackupTaskSettings task = Task(ServerOf(form), Repository("stopped " + form));
    dbclient::TVdBackupService service;
    app::ConnectServiceAsTask(service, task);
    service.SetDatabaseName(task.DB);
    service.SetVerbose(true);
    service.BackupFile().Add(task.Location + "/large.gbk");
    app::ServiceWorkStop work(task, task.DB);

    work.BeforeAttach();
    service.SetActive(true);
    work.AfterAttach();
    service.ServiceStart();
    service.ReadOutputLine();
    work.End();
    std::string rest;
    try {
      while (!service.EndOfOutput()) rest += service.ReadOutputLine() + "\n";
    } catch (const std::exception& error) {
      rest += error.what();
    }
    service.SetActive(false);

    EXPECT_THAT(rest, ::testing::HasSubstr("Exiting before completion due to errors")) << rest;
    EXPECT_THAT(rest, ::testing::Not(::testing::HasSubstr("bytes written"))) << rest;
    EXPECT_TRUE(held.Answers()) << "the test's own attachment was ended";
  }
}

// A database that refuses the attachment through which an abort would end
// the server's backup: the window says why and that the run waits, the run
// ends only once the server's backup has ended, and leaves nothing.
TEST_F(BackupAbort, AnAbortThatCannotEndTheServersBackupSaysWhyAndWaitsForTheServer) {
  const testsupport::ClientProgramsRefused refused(*database_);
  const std::string repository = Repository("refused");
  LogRecorder log;
  log.answer = [](const LogCall& call) { return !call.batched; };

  app::PerformBackup(Task(testsupport::kServerHost, repository), true, log.Callback());
  const std::string inUseAtTheEnd = testsupport::DatabasesInUse();

  const std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_THAT(std::vector(lines.end() - 3, lines.end()),
              ElementsAre("Waiting for the server to stop the backup...",
                          AllOf(StartsWith("The server's backup cannot be stopped, the run waits until the server "
                                           "ends it: "),
                                HasSubstr("Client programs are refused here")),
                          "Backup aborted by user!"))
      << ::testing::PrintToString(lines);
  EXPECT_THAT(inUseAtTheEnd, Not(HasSubstr(*database_))) << "the run ended before the server's backup";
  EXPECT_THAT(FolderEntries(repository), IsEmpty());
}

// A server user of its own for one test, removed at its end.
class ServerUser {
 public:
  ServerUser(const std::string& connect, std::string name) : connect_(connect), name_(std::move(name)) {
    testsupport::RunIsql(connect_ + "CREATE USER " + name_ + " PASSWORD '" + kPassword + "';\n");
  }
  ~ServerUser() {
    try {
      testsupport::RunIsql(connect_ + "DROP USER " + name_ + ";\n");
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
  ServerUser(const ServerUser&) = delete;
  ServerUser& operator=(const ServerUser&) = delete;

  const std::string& Name() const { return name_; }
  static constexpr const char* kPassword = "stranger";

 private:
  std::string connect_;
  std::string name_;
};

// Why the server's work could not be ended: the database's delete refused to
// a user who neither owns it nor administers the server, no connection of the
// service told apart, no attachment of the service on the server.
TEST_F(BackupAbort, EndingWorkThatCannotBeReachedSaysWhy) {
  const ServerUser stranger(testsupport::ConnectStatement(*database_), "VARDECK_STRANGER_" + std::to_string(::getpid()));
  app::TBackupTaskSettings strangers = Task(testsupport::kServerHost, Repository("stranger"));
  strangers.User = stranger.Name();
  strangers.Pass = ServerUser::kPassword;
  struct Case {
    const char* name;
    app::TBackupTaskSettings task;
    bool attach;
    ::testing::Matcher<const std::string&> problem;
  } cases[] = {
      {"a user who may not end attachments", strangers, true,
       HasSubstr("No permission for DELETE access to TABLE MON$ATTACHMENTS")},
      {"no connection opened", Task(testsupport::kServerHost, Repository("none")), false,
       ::testing::Eq("the service's connection to the server is not known (its attach opened 0 connections)")},
      {"no work on the server", Task(testsupport::kServerHost, Repository("idle")), true,
       ::testing::MatchesRegex("the server shows no attachment of the service at 127\\.0\\.0\\.1/[0-9]+ or "
                               "::ffff:127\\.0\\.0\\.1/[0-9]+")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbclient::TVdBackupService service;
    app::ConnectServiceAsTask(service, c.task);
    app::ServiceWorkStop work(c.task, c.task.DB);

    work.BeforeAttach();
    if (c.attach) service.SetActive(true);
    work.AfterAttach();

    EXPECT_THAT(work.End(), c.problem);
    EXPECT_THAT(work.End(), c.problem) << "a second call gives the first one's answer";
    if (c.attach) service.SetActive(false);
  }
}

}  // namespace
}  // namespace apptest

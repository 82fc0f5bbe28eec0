// Attaching a service component: the SPB from Params, the attach string per
// protocol, the property rules, the login step and the load-completion hook.
#include <gtest/gtest.h>

#include "dbclient/backup_service.h"
#include "dbclient/client_library_name.h"
#include "dbclient/service_parameter_block.h"
#include "tests/dbclient/service_fixture.h"

namespace dbclient {
namespace {

using testsupport::ClientErrorCode;
using testsupport::FakeService;
using testsupport::Hex;

// These cases pin how names and values are read. A name is accepted with or without the "isc_spb_"
// prefix, in any case. Lines with no '=' or with a blank name are skipped. A value keeps its
// spaces, and only the first '=' splits the name from the value.
TEST(ServiceParameterBlock, BytesForParamsLines) {
  struct Case {
    runtime::TStringList params;
    std::string bytes;
  } cases[] = {
      {{"user_name=backup", "sql_role_name=ADMIN"},
       Hex("02 02 1C 06 62 61 63 6B 75 70 3C 05 41 44 4D 49 4E")},
      {{}, Hex("02 02")},
      {{"password=pw"}, Hex("02 02 1D 02 70 77")},
      {{"ISC_SPB_USER_NAME=backup"}, Hex("02 02 1C 06 62 61 63 6B 75 70")},
      {{"no equals sign", " =x", "user_name= a "}, Hex("02 02 1C 03 20 61 20")},
      {{"password=a=b"}, Hex("02 02 1D 03 61 3D 62")},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildParamsBlock(c.params), c.bytes) << c.params.Count();
}

TEST(ServiceParameterBlock, NamesOutsideTheAcceptedThreeAreRefused) {
  struct Case {
    std::string line;
    int code;
  } cases[] = {
      {"user_name =backup", 73},
      {"unknown=1", 73},
      {"db_name=x", 72},
      {"isc_spb_verbose=1", 72},
      {"password=" + std::string(256, 'p'), 72},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientErrorCode([&] { BuildParamsBlock({c.line}); }), c.code) << c.line;
  // 255 bytes is the longest value accepted. The block sizes in the first test show two bytes for
  // an empty block and two more before each value, so the size is 2 + 2 + 255.
  EXPECT_EQ(BuildParamsBlock({"password=" + std::string(255, 'p')}).size(), 4u + 255u);
}

// A value longer than its one length byte can count says which and by how much.
TEST(ServiceParameterBlock, AValueTooLongForItsLengthByteIsNamedInTheError) {
  struct Case {
    std::string line, message;
  } cases[] = {
      {"password=" + std::string(300, 'p'),
       "The value of \"password\" is too long for the service parameter block: 300 bytes, at most 255."},
      {"isc_spb_sql_role_name=" + std::string(256, 'r'),
       "The value of \"sql_role_name\" is too long for the service parameter block: 256 bytes, at most 255."},
  };
  for (const Case& c : cases) {
    try {
      BuildParamsBlock({c.line});
      ADD_FAILURE() << "no error";
    } catch (const EVdClientError& error) {
      EXPECT_EQ(error.ErrorCode(), 72);
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// The attach string's length travels as a 16-bit count: a longer one is
// refused before the client library is called.
TEST(ServiceAttach, AnAttachStringTooLongForItsCountIsRefusedBeforeTheCall) {
  FakeService<TVdBackupService> s;
  s.service.SetServerName(std::string(70000, 'h'));
  try {
    s.service.SetActive(true);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& error) {
    // Setting only a server name switches the protocol to TCP, so the attach string is the name
    // plus ":service_mgr", which gives 70000 + 12 = 70012 bytes.
    EXPECT_STREQ(error.what(), "The attach string is too long: 70012 bytes, at most 65535.");
  }
  EXPECT_FALSE(s.service.Active());
  EXPECT_EQ(s.fake.AttachString(), "");
}

TEST(ServiceAttach, SendsTheAttachStringOfItsProtocolAndTheSpb) {
  struct Case {
    TProtocol protocol;
    const char* server;
    const char* attach_string;
  } cases[] = {
      {TProtocol::Local, "", "service_mgr"},
      {TProtocol::TCP, "db1", "db1:service_mgr"},
      {TProtocol::SPX, "db1", "db1@service_mgr"},
      {TProtocol::NamedPipe, "db1", "\\\\db1\\service_mgr"},
  };
  for (const Case& c : cases) {
    FakeService<TVdBackupService> s;
    s.service.SetServerName(c.server);
    s.service.SetProtocol(c.protocol);
    s.service.Params().Add("user_name=SYSDBA");
    int attached = 0;
    s.service.SetOnAttach([&](TVdCustomService& sender) {
      EXPECT_EQ(&sender, &s.service);
      ++attached;
    });
    s.service.SetActive(true);
    EXPECT_TRUE(s.service.Active());
    EXPECT_EQ(attached, 1);
    EXPECT_EQ(s.fake.AttachString(), c.attach_string);
    // The block sent at attach is two bytes longer than what `BuildParamsBlock` gives for the same
    // line.
    EXPECT_EQ(s.fake.ParamsBlock(), Hex("02 02 1C 06 53 59 53 44 42 41 76 00"));
    s.service.SetActive(false);
    EXPECT_FALSE(s.service.Active());
    EXPECT_EQ(s.fake.DetachCount(), 1);
  }
}

TEST(ServiceProperties, ServerNameAndProtocolFollowEachOther) {
  TVdBackupService service;
  EXPECT_EQ(service.Protocol(), TProtocol::Local);
  EXPECT_EQ(service.ServerName(), "");
  EXPECT_EQ(service.LibraryName(), DefaultClientLibraryName);
  EXPECT_FALSE(service.IsLibraryNameStored());
  EXPECT_TRUE(service.LoginPrompt());

  // Setting a server name switches the protocol from Local to TCP. Choosing Local clears the name,
  // and clearing the name returns the protocol to Local.
  service.SetServerName("db1");
  EXPECT_EQ(service.Protocol(), TProtocol::TCP);
  service.SetProtocol(TProtocol::Local);
  EXPECT_EQ(service.ServerName(), "");
  service.SetServerName("db1");
  service.SetServerName("");
  EXPECT_EQ(service.Protocol(), TProtocol::Local);

  service.SetLibraryName("other.so");
  // The library name counts as stored only once it has been set.
  EXPECT_TRUE(service.IsLibraryNameStored());
}

TEST(ServiceProperties, ATcpAttachWithoutServerNameFails) {
  FakeService<TVdBackupService> s;
  s.service.SetProtocol(TProtocol::TCP);
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetActive(true); }), 67);
  EXPECT_FALSE(s.service.Active());
}

TEST(ServiceProperties, ConnectionPropertiesAreFrozenWhileAttached) {
  FakeService<TVdBackupService> s;
  s.service.SetServerName("db1");
  s.service.Params().Add("user_name=SYSDBA");
  s.service.SetActive(true);

  // While attached, setting a property to its current value, or setting `Active` to true again, is
  // allowed.
  s.service.SetServerName("db1");
  s.service.SetProtocol(TProtocol::TCP);
  s.service.SetActive(true);
  // Any change that differs from the current value, including a change to `Params`, is refused
  // with code 66 and leaves the lines unchanged.
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetLibraryName(s.fake.Path()); }), 66);
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetServerName("db2"); }), 66);
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetProtocol(TProtocol::Local); }), 66);
  EXPECT_EQ(ClientErrorCode([&] { s.service.Params().Add("password=x"); }), 66);
  EXPECT_EQ(s.service.Params().Lines(), std::vector<std::string>{"user_name=SYSDBA"});
  EXPECT_TRUE(s.service.Active());
}

TEST(ServiceAttach, AFailedAttachRaisesTheServerErrorAndStaysDetached) {
  FakeService<TVdBackupService> s;
  s.fake.ScriptError(-902, "unsuccessful execution", {"login refused"});
  s.fake.FailNextCall(335544472);
  bool attached = false;
  s.service.SetOnAttach([&](TVdCustomService&) { attached = true; });
  try {
    s.service.SetActive(true);
    ADD_FAILURE() << "attached";
  } catch (const EVdServerError& error) {
    // Each line of the server's status text is shown starting with a capital letter and ending
    // with a period and CR LF.
    EXPECT_EQ(std::string(error.what()), "Unsuccessful execution.\r\nLogin refused.\r\n");
    EXPECT_EQ(error.Raiser(), &s.service);
  }
  EXPECT_FALSE(s.service.Active());
  // The `OnAttach` handler runs only after an attach succeeds.
  EXPECT_FALSE(attached);
}

TEST(ServiceAttach, BadParamsFailEveryAttachUntilTheyChange) {
  FakeService<TVdBackupService> s;
  s.service.Params().Add("db_name=x");
  // The block is built again on each attach attempt, and each failure comes before anything is
  // sent.
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetActive(true); }), 72);
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetActive(true); }), 72);
  EXPECT_EQ(s.fake.AttachString(), "") << "a block was sent";
  // Once the bad line is replaced, the next attach succeeds.
  s.service.Params().Set(0, "user_name=a");
  s.service.SetActive(true);
  EXPECT_EQ(s.fake.ParamsBlock(), Hex("02 02 1C 01 61 76 00"));
}

TEST(ServiceLogin, WithoutAHandlerTheLoginStepDeclinesBeforeAnyLoad) {
  TVdBackupService service;
  service.SetLibraryName("/nonexistent/libnothing.so");
  // A component with the default login prompt, no login handler and no dialog hook fails with code
  // 7. Because the library path does not exist, this also shows that the failure comes before any
  // load.
  EXPECT_EQ(ClientErrorCode([&] { service.SetActive(true); }), 7);
}

TEST(ServiceLogin, TheHandlersParamsReachTheSameAttach) {
  FakeService<TVdBackupService> s;
  s.service.SetLoginPrompt(true);
  s.service.Params().Add("user_name=u");
  // The handler receives a list that starts with the `Params` lines, and whatever it adds goes
  // into the block that the same attach sends.
  s.service.SetOnLogin([](TVdCustomService&, runtime::TStringList& login) {
    EXPECT_EQ(login.Lines(), std::vector<std::string>{"user_name=u"});
    login.Add("password=p");
  });
  s.service.SetActive(true);
  EXPECT_EQ(s.fake.ParamsBlock(), Hex("02 02 1C 01 75 1D 01 70 76 00"));
}

// The hook sees an empty server for a local attach, the current user and an empty password, and it
// returns true to accept its answers.
bool AnswerLogin(const std::string& server, std::string& user, std::string& password,
                 std::string& role) {
  EXPECT_EQ(server, "");
  EXPECT_EQ(user, "old");
  EXPECT_EQ(password, "");
  user = "new";
  password = "pw";
  role = "";
  return true;
}

TEST(ServiceLogin, TheLoginDialogsValuesReplaceOrExtendTheParams) {
  FakeService<TVdBackupService> s;
  s.service.SetLoginPrompt(true);
  s.service.Params().Add("isc_spb_user_name=old");
  LoginDialogHook = AnswerLogin;
  s.service.SetActive(true);
  LoginDialogHook = nullptr;
  // After the dialog, the lines are rewritten under their short names: the user is replaced, and
  // the password and role lines are added.
  EXPECT_EQ(s.service.Params().Lines(),
            (std::vector<std::string>{"user_name=new", "password=pw", "sql_role_name="}));
}

// A parameter whose name only begins with "password" is another parameter,
// kept as it is (the attach then refuses it: the server takes no enciphered
// password in this block).
TEST(ServiceLogin, ParameterNamesMatchWholeNotByTheirStart) {
  // `shown` is static so that the lambda needs no capture and can be assigned to the hook.
  static std::string shown;
  FakeService<TVdBackupService> s;
  s.service.SetLoginPrompt(true);
  for (const char* line : {"isc_spb_password_enc=enciphered", "isc_spb_user_name=old", "password"})
    s.service.Params().Add(line);
  LoginDialogHook = [](const std::string&, std::string& user, std::string& password, std::string& role) {
    shown = user + "|" + password + "|" + role;
    user = "new";
    password = "pw";
    role = "";
    return true;
  };
  // The attach is still refused with code 72 because the "isc_spb_password_enc" line is kept.
  EXPECT_EQ(ClientErrorCode([&] { s.service.SetActive(true); }), 72);
  LoginDialogHook = nullptr;
  EXPECT_EQ(shown, "old|password|");
  EXPECT_EQ(s.service.Params().Lines(),
            (std::vector<std::string>{"isc_spb_password_enc=enciphered", "user_name=new", "password=pw",
                                      "sql_role_name="}));
}

TEST(ServiceLifecycle, AnActiveValueReadWhileLoadingAttachesWhenLoadingEnds) {
  FakeService<TVdBackupService> s;
  s.service.BeginLoading();
  // `SetActive` while loading only records the value; the attach waits for `Loaded`.
  s.service.SetActive(true);
  EXPECT_FALSE(s.service.Active());
  s.service.Loaded();
  EXPECT_TRUE(s.service.Active());
  EXPECT_EQ(s.fake.AttachString(), "service_mgr");
}

TEST(ServiceLifecycle, AnActiveValueReadWhileLoadingAttachesAtTheLatestOnStart) {
  FakeService<TVdBackupService> s;
  s.service.SetDatabaseName("db.fdb");
  s.service.BeginLoading();
  s.service.SetActive(true);
  // `ServiceStart` performs the deferred attach before it sends its start block.
  s.service.ServiceStart();
  EXPECT_TRUE(s.service.Active());
  EXPECT_EQ(s.fake.AttachString(), "service_mgr");
  EXPECT_EQ(s.fake.StartBlock().substr(0, 1), Hex("01"));
}

TEST(ServiceLifecycle, ANewLibraryNameBindsThatLibraryOnTheNextAttach) {
  FakeService<TVdBackupService> s;
  testsupport::FakeClient other(FAKE_CLIENT_V6);
  s.service.SetActive(true);
  s.service.SetActive(false);
  s.service.SetServerName("db1");
  // The library is changed while detached, so the next attach goes through the other library and
  // each library sees one detach.
  s.service.SetLibraryName(other.Path());
  s.service.SetActive(true);
  EXPECT_EQ(other.AttachString(), "db1:service_mgr");
  EXPECT_EQ(s.fake.AttachString(), "service_mgr");
  s.service.SetActive(false);
  EXPECT_EQ(other.DetachCount(), 1);
  EXPECT_EQ(s.fake.DetachCount(), 1);
}

TEST(ServiceLifecycle, DestroyingAnAttachedComponentDetaches) {
  testsupport::FakeClient fake(FAKE_CLIENT_V6);
  {
    TVdBackupService service;
    service.SetLibraryName(fake.Path());
    service.SetLoginPrompt(false);
    service.SetActive(true);
  }
  // Destroying the component while it is attached detaches it once.
  EXPECT_EQ(fake.DetachCount(), 1);
}

}  // namespace
}  // namespace dbclient

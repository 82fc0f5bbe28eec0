// Load rules of the client-library binding, shown on stand-in libraries that
// export chosen entry points, and the shared-binding cache.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "dbclient/client_library.h"
#include "dbclient/client_library_cache.h"
#include "platform/os_error.h"
#include "tests/dbclient/fake_client.h"
#include "tests/support/firebird_server.h"

namespace dbclient {
namespace {

using testsupport::FakeClient;

std::string MissingProcedure(const char* entry, const std::string& library) {
  return std::string("Can't find procedure ") + entry + " in " + library;
}

// Runs call and returns the message of any std::exception it throws, or "(no error)", so a
// mismatch shows in EXPECT_EQ's output.
template <class Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

// Each fake exports a different set of entries, and the binding must report the version paired
// with it; the name is kept exactly as given.
TEST(ClientLibraryLoad, VersionFollowsTheEntriesTheLibraryExports) {
  struct Case {
    const char* library;
    int major, minor;
  } cases[] = {
      {FAKE_CLIENT_V5, 5, 0},
      {FAKE_CLIENT_V6, 6, 0},
      {FAKE_CLIENT_VERSIONED, 4, 7},
  };
  for (const Case& c : cases) {
    FakeClient fake(c.library);
    TClientLibrary library(fake.Path());
    EXPECT_EQ(library.GetClientMajorVersion(), c.major) << c.library;
    EXPECT_EQ(library.GetClientMinorVersion(), c.minor) << c.library;
    EXPECT_EQ(library.GetLibraryName(), fake.Path());
  }
}

// These libraries load even though they lack some entries; only calling a missing one throws,
// naming both the entry and the library path.
TEST(ClientLibraryLoad, AbsentOptionalEntriesRaiseTheMissingProcedureErrorWhenCalled) {
  FakeClient v5(FAKE_CLIENT_V5);
  TClientLibrary old_library(v5.Path());
  EXPECT_EQ(ErrorOf([&] { old_library.isc_service_attach(nullptr, 0, nullptr, nullptr, 0, nullptr); }),
            MissingProcedure("isc_service_attach", v5.Path()));
  EXPECT_EQ(ErrorOf([&] { old_library.isc_rollback_retaining(nullptr, nullptr); }),
            MissingProcedure("isc_rollback_retaining", v5.Path()));
  // A call that failed this way leaves the binding not busy.
  EXPECT_FALSE(old_library.IsBusy());

  FakeClient v6(FAKE_CLIENT_V6);
  TClientLibrary library6(v6.Path());
  EXPECT_EQ(ErrorOf([&] { library6.fb_cancel_operation(nullptr, nullptr, 0); }),
            MissingProcedure("fb_cancel_operation", v6.Path()));
  EXPECT_EQ(ErrorOf([&] { library6.isc_dsql_batch_execute_immed(nullptr, nullptr, nullptr, 0, 0, nullptr); }),
            MissingProcedure("isc_dsql_batch_execute_immed", v6.Path()));
  EXPECT_EQ(ErrorOf([&] { library6.isc_array_lookup_desc(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
            MissingProcedure("isc_array_lookup_desc", v6.Path()));

  // A library with the version entries but without fb_cancel_operation: only
  // that operation fails; the batch entries it exports are bound.
  FakeClient versioned(FAKE_CLIENT_VERSIONED);
  TClientLibrary library(versioned.Path());
  EXPECT_EQ(ErrorOf([&] { library.fb_cancel_operation(nullptr, nullptr, 0); }),
            MissingProcedure("fb_cancel_operation", versioned.Path()));
  EXPECT_EQ(library.isc_dsql_batch_execute(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr), 0);
  // The two bytes come back as 0x1234, low byte first.
  EXPECT_EQ(library.isc_vax_integer("\x34\x12", short{2}), 0x1234);
  EXPECT_EQ(ErrorOf([&] { library.isc_array_set_desc(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
            MissingProcedure("isc_array_set_desc", versioned.Path()));
}

// Without a required entry, the constructor throws EOSError with code ENOSYS and a message that
// starts with the code line and names both path and entry; the library is then unloaded.
TEST(ClientLibraryLoad, AMissingRequiredEntryFailsWithTheLoadersTextAndFreesTheLibrary) {
  struct Case {
    const char* library;
    const char* missing_entry;
  } cases[] = {
      {FAKE_CLIENT_V6_WITHOUT_SERVICE_START, "isc_service_start"},
      {FAKE_CLIENT_WITHOUT_SQLCODE, "isc_sqlcode"},
  };
  for (const Case& c : cases) {
    FakeClient fake(c.library);
    try {
      TClientLibrary library(fake.Path());
      // Reached only when the constructor did not throw.
      ADD_FAILURE() << "loaded without " << c.missing_entry;
    } catch (const platform::EOSError& error) {
      std::string message = error.what();
      std::string prefix = "System Error.  Code: " + std::to_string(ENOSYS) + ".\r\n";
      EXPECT_EQ(error.ErrorCode(), ENOSYS);
      EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
      EXPECT_NE(message.find(fake.Path()), std::string::npos) << message;
      EXPECT_NE(message.find(c.missing_entry), std::string::npos) << message;
    }
    // Checked after the try block, whichever way it ended.
    EXPECT_FALSE(fake.IsLoaded()) << c.library;
  }
}

TEST(ClientLibraryLoad, AFailedLoadFreesTheLibraryExactlyOnce) {
  FakeClient fake(FAKE_CLIENT_V6_WITHOUT_SERVICE_START);
  // The test holds a reference of its own, so the two checks below tell a double release from a
  // kept one: still loaded after the failed load, unloaded once this reference is dropped.
  void* held = ::dlopen(fake.Path().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(held, nullptr);
  EXPECT_THROW(TClientLibrary library(fake.Path()), platform::EOSError);
  EXPECT_TRUE(fake.IsLoaded()) << "the failed load released a reference it did not own";
  ::dlclose(held);
  EXPECT_FALSE(fake.IsLoaded()) << "the failed load kept its reference";
}

// Its own threads may outlive every binding, and the exit close of the SQL
// layer needs it as it was: a bound library is never unloaded.
TEST(ClientLibraryLoad, ABoundLibraryStaysLoadedWhenItsLastBindingIsGone) {
  FakeClient fake(FAKE_CLIENT_V6);
  { TClientLibrary library(fake.Path()); }
  EXPECT_TRUE(fake.IsLoaded());
}

TEST(ClientLibraryLoad, ALibraryThatCannotBeLoadedFailsWithItsName) {
  // The message is the name between "Can't load library " and a trailing space, so an empty name
  // gives two spaces.
  EXPECT_EQ(ErrorOf([] { TClientLibrary library(""); }), "Can't load library  ");
  EXPECT_EQ(ErrorOf([] { TClientLibrary library("/nonexistent/libnothing.so"); }),
            "Can't load library /nonexistent/libnothing.so ");
  testsupport::ScratchFolder folder;
  std::string not_a_library = (folder.Path() / "text.so").string();
  // A file that exists but is not a library fails the same way.
  std::ofstream(not_a_library) << "not a library";
  EXPECT_EQ(ErrorOf([&] { TClientLibrary library(not_a_library); }),
            "Can't load library " + not_a_library + " ");
}

TEST(ClientLibraryLoad, LoadingSetsExtendedPrecisionOnTheLoadingThread) {
#if defined(__i386__) || defined(__x86_64__)
  fpu_control_t saved;
  _FPU_GETCW(saved);
  // Clears the 0x300 bits and sets 0x200: with saved at 0x037F this gives 0x027F, and the expected
  // value after loading is 0x037F again.
  fpu_control_t double_precision = (saved & ~fpu_control_t{0x300}) | 0x200;
  _FPU_SETCW(double_precision);
  FakeClient fake(FAKE_CLIENT_V5);
  TClientLibrary library(fake.Path());
  fpu_control_t after;
  _FPU_GETCW(after);
  // Restored before the check, so a failure does not leave this thread's control word changed for
  // later tests.
  _FPU_SETCW(saved);
  EXPECT_EQ(after, double_precision | 0x300);
#else
  GTEST_SKIP() << "no x87 control word on this machine";
#endif
}

// The hooks take no arguments, so RecordBusy reaches the binding through these globals.
IClientLibrary* hooked_library = nullptr;
bool busy_inside_call = false;
void RecordBusy() { busy_inside_call = hooked_library->IsBusy(); }
void Throw() { throw std::runtime_error("entry failed"); }

TEST(ClientLibraryCall, TheBusyFlagIsSetDuringACallAndClearedOnEveryWayOut) {
  FakeClient fake(FAKE_CLIENT_V6);
  TClientLibrary library(fake.Path());
  hooked_library = &library;
  fake.SetBlobInfoHook(RecordBusy);
  // RecordBusy runs inside the call and stores IsBusy as seen there.
  library.isc_blob_info(nullptr, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_TRUE(busy_inside_call);
  EXPECT_FALSE(library.IsBusy());

  fake.SetBlobInfoHook(Throw);
  // A throwing entry must clear the flag as well.
  EXPECT_THROW(library.isc_blob_info(nullptr, nullptr, 0, nullptr, 0, nullptr), std::runtime_error);
  EXPECT_FALSE(library.IsBusy());
  // Cleared so that no later call in this process runs Throw or reads hooked_library, which points
  // at a binding about to be destroyed.
  fake.SetBlobInfoHook(nullptr);
}

TEST(ClientLibraryCall, EventBlockAlwaysPassesFifteenNamePositions) {
  FakeClient fake(FAKE_CLIENT_V6);
  TClientLibrary library(fake.Path());
  ISC_UCHAR* events = nullptr;
  ISC_UCHAR* results = nullptr;
  // Two names are given, yet the fake records fifteen positions, with the unused ones null.
  EXPECT_EQ(library.isc_event_block(&events, &results, ISC_USHORT{2}, "first", "second"), 2);
  std::vector<std::string> names = fake.EventNames();
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(names[0], "first");
  EXPECT_EQ(names[1], "second");
  for (std::size_t i = 2; i < names.size(); ++i) EXPECT_EQ(names[i], "(null)") << i;
}

TEST(ClientLibraryCache, OneBindingPerExactNameAndNoneForAFailedLoad) {
  FakeClient fake(FAKE_CLIENT_V6);
  auto first = AcquireClientLibrary(fake.Path());
  auto second = AcquireClientLibrary(fake.Path());
  // The same string yields the same shared binding and only one load.
  EXPECT_EQ(first, second);
  EXPECT_EQ(fake.LoadCount(), 1);

  std::filesystem::path path(fake.Path());
  // Another spelling of the same file is a different key, so it gets its own binding, named as
  // asked.
  std::string other_spelling = (path.parent_path() / "." / path.filename()).string();
  auto other = AcquireClientLibrary(other_spelling);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->GetLibraryName(), other_spelling);

  std::string later = (path.parent_path() / "later.so").string();
  EXPECT_EQ(ErrorOf([&] { AcquireClientLibrary(later); }), "Can't load library " + later + " ");
  // A failed load is not cached: once a library exists at that path, the same name loads.
  std::filesystem::copy_file(path, later);
  EXPECT_EQ(AcquireClientLibrary(later)->GetLibraryName(), later);
}

TEST(ClientLibraryCache, TwoThreadsAskingForTheSameNameAtOnceShareOneBinding) {
  FakeClient fake(FAKE_CLIENT_V6);
  std::shared_ptr<IClientLibrary> bindings[2];
  std::latch start(2);
  auto acquire = [&](int i) {
    // The latch releases both threads together, so their requests overlap.
    start.arrive_and_wait();
    bindings[i] = AcquireClientLibrary(fake.Path());
  };
  std::thread one(acquire, 0), two(acquire, 1);
  one.join();
  two.join();
  ASSERT_NE(bindings[0], nullptr);
  EXPECT_EQ(bindings[0], bindings[1]);
  EXPECT_EQ(fake.LoadCount(), 1);
}

TEST(ClientLibraryCache, TheRealClientLibraryBindsWithItsOwnVersion) {
  auto library = AcquireClientLibrary(testsupport::ClientLibraryName());
  void* handle = ::dlopen(testsupport::ClientLibraryName().c_str(), RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  auto major = reinterpret_cast<int (*)()>(::dlsym(handle, "isc_get_client_major_version"));
  auto minor = reinterpret_cast<int (*)()>(::dlsym(handle, "isc_get_client_minor_version"));
  // The binding reports the same versions as calling the real library's entries directly.
  EXPECT_EQ(library->GetClientMajorVersion(), major());
  EXPECT_EQ(library->GetClientMinorVersion(), minor());
  ::dlclose(handle);
  // For the real library too, isc_array_lookup_desc fails with the missing procedure message.
  EXPECT_EQ(ErrorOf([&] { library->isc_array_lookup_desc(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
            MissingProcedure("isc_array_lookup_desc", testsupport::ClientLibraryName()));
}

}  // namespace
}  // namespace dbclient

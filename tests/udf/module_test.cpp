// The built tovrik.so as the server loads it: what it exports, and its
// answer when the library start finds no thread-local slot.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ibase.h>
#include <pthread.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs nm on the library and splits each output line into address, type and name. Only names of
// type "T" are kept, which are functions defined in the text section. Lines that do not yield
// three fields are skipped. If popen fails the set comes back empty, so the export test fails
// instead of crashing. The path is wrapped in single quotes for the shell.
std::set<std::string> ExportedFunctions(const std::string& library) {
  std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::set<std::string> names;
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name && type == "T") names.insert(name);
  }
  ::pclose(pipe);
  return names;
}

// The comparison is exact: one extra exported function or one missing function fails the test.
TEST(Module, ExportsExactlyTheSevenFunctions) {
  EXPECT_EQ(ExportedFunctions(TOVRIK_MODULE),
            (std::set<std::string>{"FormatStr", "HexToInt", "IntToHex", "RoundTS", "Swap16",
                                   "Swap32", "Swap32s"}));
}

// Takes every free thread-local slot of the process until destroyed.
class AllSlotsTaken {
 public:
  // Creates keys with no destructor until pthread_key_create refuses. Each key is recorded so the
  // destructor can hand all of them back to the process.
  AllSlotsTaken() {
    pthread_key_t key;
    while (pthread_key_create(&key, nullptr) == 0) keys_.push_back(key);
  }
  ~AllSlotsTaken() {
    for (pthread_key_t key : keys_) pthread_key_delete(key);
  }
  AllSlotsTaken(const AllSlotsTaken&) = delete;
  AllSlotsTaken& operator=(const AllSlotsTaken&) = delete;

 private:
  std::vector<pthread_key_t> keys_;
};

// RTLD_LOCAL keeps the library's symbols out of the global namespace. handle stays null when
// dlopen fails, and the following dlerror() says why.
struct Library {
  explicit Library(const char* name) : handle(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle) dlclose(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* handle;
};

TEST(Module, WithoutAThreadLocalSlotTextFunctionsAnswerTheStartFailure) {
  // RTLD_NOLOAD returns a handle only when the library is already in the process. In that case its
  // start would already have run with slots free, and the test would prove nothing.
  ASSERT_EQ(dlopen(TOVRIK_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "already loaded";
  // The libraries tovrik needs are loaded first, so that only tovrik's own
  // start meets the lack of slots.
  Library client("libfbclient.so.2");
  Library ibUtil("libib_util.so");
  ASSERT_NE(client.handle, nullptr) << dlerror();
  ASSERT_NE(ibUtil.handle, nullptr) << dlerror();
  // Slots are taken after the dependencies are loaded and before tovrik, so tovrik's own start is
  // the one that finds none.
  AllSlotsTaken slotsTaken;
  Library tovrik(TOVRIK_MODULE);
  ASSERT_NE(tovrik.handle, nullptr) << dlerror();

  using IntToHexFunction = const char* (*)(const ISC_INT64*);
  using FormatStrFunction = const char* (*)(const char*, const char*, const char*, const char*,
                                            const char*, const char*);
  using HexToIntFunction = ISC_INT64 (*)(const char*);
  auto intToHex = reinterpret_cast<IntToHexFunction>(dlsym(tovrik.handle, "IntToHex"));
  auto formatStr = reinterpret_cast<FormatStrFunction>(dlsym(tovrik.handle, "FormatStr"));
  auto hexToInt = reinterpret_cast<HexToIntFunction>(dlsym(tovrik.handle, "HexToInt"));
  ASSERT_TRUE(intToHex && formatStr && hexToInt);

  ISC_INT64 value = 255;
  // The two functions that return text answer with the fixed start-failure text. HexToInt returns
  // an integer, so its result is unaffected.
  EXPECT_STREQ(intToHex(&value), "ZADUZIREVE: Error instantiating TLS");
  EXPECT_STREQ(formatStr("%s", "x", "", "", "", ""), "ZADUZIREVE: Error instantiating TLS");
  EXPECT_EQ(hexToInt("ff"), 255);
}

}  // namespace

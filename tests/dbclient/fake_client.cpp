#include "tests/dbclient/fake_client.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {

FakeClient::FakeClient(const char* built_path) {
  // folder_ is declared before path_, so the scratch folder already exists when this path is
  // built. A fresh folder per object gives copy_file an empty target, and each copy is a file the
  // loader has not seen, so its globals start from zero.
  path_ = (folder_.Path() / std::filesystem::path(built_path).filename()).string();
  std::filesystem::copy_file(built_path, path_);
}

FakeClient::~FakeClient() {
  // Only Symbol's handle is closed here; IsLoaded closes its own at once.
  if (handle_ != nullptr) ::dlclose(handle_);
}

bool FakeClient::IsLoaded() const {
  // With RTLD_NOLOAD the loader returns a handle only if the copy is already mapped, and that
  // handle still counts as a reference, so it is closed straight away.
  void* handle = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

void* FakeClient::Symbol(const char* name) {
  // RTLD_LOCAL keeps the copy's symbols out of the lookup of libraries loaded later, so two copies
  // in one process do not answer for each other.
  if (handle_ == nullptr) handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(::dlerror());
  void* symbol = ::dlsym(handle_, name);
  // A build without the asked-for entry fails here, by name, instead of calling through a null
  // pointer.
  if (symbol == nullptr) throw std::runtime_error(std::string("fake lacks ") + name);
  return symbol;
}

// Each cast must match the library's definition exactly; this one is int fake_load_count().
int FakeClient::LoadCount() { return reinterpret_cast<int (*)()>(Symbol("fake_load_count"))(); }

std::string FakeClient::AttachString() {
  return reinterpret_cast<const char* (*)()>(Symbol("fake_attach_string"))();
}

namespace {

// The getter stores a pointer into the library's own string and returns its length. The bytes are
// copied at once with that explicit length, so zero bytes inside a parameter block survive, and a
// later call that reassigns the string cannot change them.
std::string Bytes(void* getter) {
  const char* bytes = nullptr;
  int length = reinterpret_cast<int (*)(const char**)>(getter)(&bytes);
  return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace

std::string FakeClient::ParamsBlock() { return Bytes(Symbol("fake_params_block")); }
std::string FakeClient::StartBlock() { return Bytes(Symbol("fake_start_block")); }
std::string FakeClient::QueryItems() { return Bytes(Symbol("fake_query_items")); }

int FakeClient::AnswerBufferLength() {
  return reinterpret_cast<int (*)()>(Symbol("fake_answer_buffer_length"))();
}

int FakeClient::DetachCount() { return reinterpret_cast<int (*)()>(Symbol("fake_detach_count"))(); }

// Answers queue up; each isc_service_query takes the front one.
void FakeClient::PushAnswer(const std::string& bytes) {
  reinterpret_cast<void (*)(const char*, int)>(Symbol("fake_push_answer"))(
      bytes.data(), static_cast<int>(bytes.size()));
}

// The failure is one-shot: the next call that reports an outcome takes it and clears it.
void FakeClient::FailNextCall(ISC_STATUS code) {
  reinterpret_cast<void (*)(ISC_STATUS)>(Symbol("fake_fail_next_call"))(code);
}

void FakeClient::ScriptError(long sql_code, const std::string& sql_text,
                             std::initializer_list<const char*> server_lines) {
  // The library copies each line into strings of its own, so these pointers only need to live for
  // this call.
  std::vector<const char*> lines(server_lines);
  reinterpret_cast<void (*)(long, const char*, const char* const*, int)>(
      Symbol("fake_script_error"))(sql_code, sql_text.c_str(), lines.data(),
                                   static_cast<int>(lines.size()));
}

void FakeClient::SetBlobInfoHook(void (*hook)()) {
  reinterpret_cast<void (*)(void (*)())>(Symbol("fake_set_blob_info_hook"))(hook);
}

// The names are the ones the last isc_event_block recorded, read one index at a time.
std::vector<std::string> FakeClient::EventNames() {
  int count = reinterpret_cast<int (*)()>(Symbol("fake_event_name_count"))();
  auto name = reinterpret_cast<const char* (*)(int)>(Symbol("fake_event_name"));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back(name(i));
  return names;
}

}  // namespace testsupport

// The parser of the service manager's output answers, on arbitrary answers.
//
// Input: the component's BufferSize (2 bytes, least significant first), then
// the answers of one started backup, each as a 2-byte length and its bytes.
// The client library writes each answer into the output buffer as the real
// one does: its first bytes, as many as the buffer holds, over what the
// buffer held before. Every ReadOutputLine either returns text that stands
// in the buffer behind the item, length and before an end byte, or raises
// client error 70; it never reads outside the buffer (the sanitizer sees the
// heap block). After the empty last line the next task starts.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbclient/backup_service.h"
#include "dbclient/vd_errors.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int kUnexpectedOutput = 70;
constexpr size_t kMaxAnswers = 64;

using PushAnswer = void (*)(const char* bytes, int length);

PushAnswer PushAnswerFunction() {
  void* library = ::dlopen(FAKE_CLIENT_V6, RTLD_NOW);
  FUZZ_CHECK(library != nullptr);
  auto push = reinterpret_cast<PushAnswer>(::dlsym(library, "fake_push_answer"));
  FUZZ_CHECK(push != nullptr);
  return push;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const PushAnswer push_answer = PushAnswerFunction();

  fuzz::FuzzInput input(data, size);
  const int buffer_size = static_cast<int>(input.Number(2));
  std::vector<std::string> answers;
  while (!input.Empty() && answers.size() < kMaxAnswers) answers.push_back(input.Take(input.Number(2)));

  dbclient::TVdBackupService service;
  service.SetLibraryName(FAKE_CLIENT_V6);
  service.SetLoginPrompt(false);
  service.SetDatabaseName("employee");
  service.SetVerbose(true);
  service.SetBufferSize(buffer_size);
  service.SetActive(true);
  service.ServiceStart();

  // What the output buffer holds, as far as the answers wrote it.
  std::string buffer(static_cast<size_t>(std::min(buffer_size, 0xFFFF)), '\0');
  for (const std::string& answer : answers) {
    if (service.EndOfOutput()) service.ServiceStart();
    push_answer(answer.data(), static_cast<int>(answer.size()));
    std::copy_n(answer.begin(), std::min(answer.size(), buffer.size()), buffer.begin());
    std::string line;
    try {
      line = service.ReadOutputLine();
    } catch (const dbclient::EVdClientError& error) {
      FUZZ_CHECK(error.ErrorCode() == kUnexpectedOutput);
      continue;
    }
    FUZZ_CHECK(buffer.size() >= 4 && buffer[0] == '\x3E');
    FUZZ_CHECK(line.find('\0') == std::string::npos);
    FUZZ_CHECK(buffer.compare(3, line.size(), line) == 0);
    FUZZ_CHECK(3 + line.size() < buffer.size());
    FUZZ_CHECK(line.empty() || !service.EndOfOutput());
  }
  return 0;
}

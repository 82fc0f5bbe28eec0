// tovrik's FormatStr called as the server calls it, on arbitrary texts.
//
// Input: the format and the five arguments, separated by zero bytes; the
// ones the input does not reach are SQL NULL (null pointers). Each text
// arrives in a buffer of its own that ends with its terminating zero. The
// result is a text in the calling thread's buffer: the formatted text, or
// "UDF exception: " and one of the two format errors; the same call gives the
// same text again.
//
// A width or precision may ask for a result of up to 2 GiB, which FormatStr
// builds (the server refuses so long a result afterwards); inputs whose result
// could exceed 1 MiB are not run, so that the fuzzer keeps its pace.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "udf/tovrik.h"

namespace {

constexpr uint64_t kLargestResult = 1 << 20;
// "UDF exception: ", the longer message and its specifier of at most 31 characters.
constexpr uint64_t kLongestError = 15 + 48 + 31;

// A text as the server hands it over: a buffer of exactly its bytes and the
// terminating zero.
std::unique_ptr<char[]> ServerText(const std::string& text) {
  auto buffer = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
  return buffer;
}

// More than the result can be: every number in the format as a width, and
// every argument once per "%".
uint64_t ResultBound(std::string_view format, uint64_t longest_argument) {
  uint64_t bound = format.size();
  uint64_t number = 0;
  for (char c : format) {
    if (c >= '0' && c <= '9') {
      number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - '0'), 1ull << 32);
      continue;
    }
    bound += number;
    number = 0;
    if (c == '%') bound += longest_argument;
  }
  return bound + number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  std::vector<std::optional<std::string>> texts(6);
  for (auto& text : texts)
    if (!input.Empty()) text = input.Field('\0');

  uint64_t longest_argument = 0;
  for (size_t i = 1; i < texts.size(); ++i)
    if (texts[i]) longest_argument = std::max<uint64_t>(longest_argument, texts[i]->size());
  const std::string format = texts[0].value_or("");
  if (ResultBound(format, longest_argument) > kLargestResult) return 0;

  std::vector<std::unique_ptr<char[]>> buffers;
  for (const auto& text : texts) buffers.push_back(text ? ServerText(*text) : nullptr);
  const auto call = [&] {
    return FormatStr(buffers[0].get(), buffers[1].get(), buffers[2].get(), buffers[3].get(), buffers[4].get(),
                     buffers[5].get());
  };

  const char* result = call();
  FUZZ_CHECK(result != nullptr);
  const std::string first(result);
  FUZZ_CHECK(first.size() <= std::max<uint64_t>(ResultBound(format, longest_argument), kLongestError));
  if (format.find('%') == std::string::npos) FUZZ_CHECK(first == format);
  FUZZ_CHECK(first == call());
  return 0;
}

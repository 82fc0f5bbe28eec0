#pragma once
// The bytes of one fuzz input, taken apart front to back. Texts are cut at a
// separator byte, so that libFuzzer's mutations of one field leave the others
// in place; whatever is missing at the end reads as empty or zero.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return rest_.empty(); }
  std::string_view Rest() const { return rest_; }

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // An unsigned number of `count` bytes, least significant first.
  uint64_t Number(int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint64_t{Byte()} << (8 * i);
    return value;
  }

  // Up to `count` bytes.
  std::string Take(size_t count) {
    const std::string taken(rest_.substr(0, count));
    rest_.remove_prefix(taken.size());
    return taken;
  }

  // The text up to the next separator, which is dropped, or up to the end.
  std::string Field(char separator) {
    const size_t end = rest_.find(separator);
    const std::string field(rest_.substr(0, end));
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return field;
  }

  std::string TakeRest() {
    const std::string taken(rest_);
    rest_ = {};
    return taken;
  }

 private:
  std::string_view rest_;
};

}  // namespace fuzz

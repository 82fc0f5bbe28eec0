#pragma once
// The message formats of EVdClientError, indexed by the client-error code
// 0-78. Placeholders are printf-style: %s text, %d decimal, %.8x hexadecimal.
#include <array>
#include <cstddef>

namespace dbclient {

inline constexpr std::size_t kClientErrorCount = 79;

extern const std::array<const char*, kClientErrorCount> ClientErrorTexts;

}  // namespace dbclient

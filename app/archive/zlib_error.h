#pragma once
// The errors of zlib as this program reports them: EZlibError with the texts
// "Data error", "Stream error", "Insufficient memory", "Buffer error",
// "Incompatible version" and "File error", by zlib's return code.
#include <stdexcept>

namespace app {

class EZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text of the error raised for a stream that declares a preset dictionary.
inline constexpr const char* kPresetDictionaryError = "Compressed data needs a preset dictionary, which is not supported";

// Raises the EZlibError of an error code; returns any other code unchanged.
int CheckZlib(int code);

}  // namespace app

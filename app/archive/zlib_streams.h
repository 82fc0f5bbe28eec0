#pragma once
// One zlib stream (RFC 1950) written to or read from a file, through 64 KiB
// buffers whatever the file's size. The compressor writes at zlib's default
// level, window bits 15, memory level 8 and the default strategy; it calls
// its progress hook after each full output buffer it has written. The
// decompressor accepts any zlib stream without a preset dictionary, ends at
// the stream's end or where the file ends, and calls its progress hook after
// each input block it has read. zlib failures raise EZlibError with the texts
// "Data error", "Stream error", "Insufficient memory", "Buffer error",
// "Incompatible version" and "File error".
#include <zlib.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/archive/file_stream.h"

namespace app {

class EZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text of the error raised for a stream that declares a preset dictionary.
inline constexpr const char* kPresetDictionaryError = "Compressed data needs a preset dictionary, which is not supported";

class ZlibCompressor {
 public:
  ZlibCompressor(FileStream& target, std::function<void()> onProgress);
  ~ZlibCompressor();
  ZlibCompressor(const ZlibCompressor&) = delete;
  ZlibCompressor& operator=(const ZlibCompressor&) = delete;

  void Write(const void* data, size_t count);
  // Compresses what remains and writes the rest of the stream, ending with
  // its checksum.
  void Finish();

 private:
  void WriteOutput(size_t count);

  FileStream& target_;
  std::function<void()> onProgress_;
  std::vector<unsigned char> buffer_;
  z_stream zs_{};
};

class ZlibDecompressor {
 public:
  ZlibDecompressor(FileStream& source, std::function<void()> onProgress);
  ~ZlibDecompressor();
  ZlibDecompressor(const ZlibDecompressor&) = delete;
  ZlibDecompressor& operator=(const ZlibDecompressor&) = delete;

  // Fills buffer with up to count decompressed bytes; fewer only at the end of
  // the stream or of the file.
  size_t Read(void* buffer, size_t count);

 private:
  FileStream& source_;
  std::function<void()> onProgress_;
  std::vector<unsigned char> buffer_;
  z_stream zs_{};
  bool ended_ = false;
};

}  // namespace app

#pragma once
// One zlib stream (RFC 1950) written to a file on the calling thread, through
// a 64 KiB output buffer whatever the file's size, at zlib's default level,
// window bits 15, memory level 8 and the default strategy. It calls its
// progress hook after each full output buffer it has written. zlib failures
// raise EZlibError.
#include <zlib.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "app/archive/file_stream.h"
#include "app/archive/zlib_error.h"

namespace app {

class ZlibCompressor {
 public:
  ZlibCompressor(FileStream& target, std::function<void()> on_progress);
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
  std::function<void()> on_progress_;
  std::vector<unsigned char> buffer_;
  z_stream zs_{};
};

}  // namespace app

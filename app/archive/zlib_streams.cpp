#include "app/archive/zlib_streams.h"

#include <utility>

namespace app {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

int Check(int code) {
  switch (code) {
    case Z_DATA_ERROR:
      throw EZlibError("Data error");
    case Z_STREAM_ERROR:
      throw EZlibError("Stream error");
    case Z_MEM_ERROR:
      throw EZlibError("Insufficient memory");
    case Z_BUF_ERROR:
      throw EZlibError("Buffer error");
    case Z_VERSION_ERROR:
      throw EZlibError("Incompatible version");
    case Z_ERRNO:
      throw EZlibError("File error");
    default:
      return code;
  }
}

}  // namespace

ZlibCompressor::ZlibCompressor(FileStream& target, std::function<void()> onProgress)
    : target_(target), onProgress_(std::move(onProgress)), buffer_(kBufferSize) {
  Check(deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
  zs_.next_out = buffer_.data();
  zs_.avail_out = static_cast<uInt>(buffer_.size());
}

ZlibCompressor::~ZlibCompressor() { deflateEnd(&zs_); }

void ZlibCompressor::WriteOutput(size_t count) {
  target_.WriteBuffer(buffer_.data(), count);
  zs_.next_out = buffer_.data();
  zs_.avail_out = static_cast<uInt>(buffer_.size());
}

void ZlibCompressor::Write(const void* data, size_t count) {
  zs_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  zs_.avail_in = static_cast<uInt>(count);
  while (zs_.avail_in > 0) {
    Check(deflate(&zs_, Z_NO_FLUSH));
    if (zs_.avail_out == 0) {
      WriteOutput(buffer_.size());
      if (onProgress_) onProgress_();
    }
  }
}

void ZlibCompressor::Finish() {
  while (Check(deflate(&zs_, Z_FINISH)) != Z_STREAM_END) WriteOutput(buffer_.size() - zs_.avail_out);
  if (zs_.avail_out < buffer_.size()) WriteOutput(buffer_.size() - zs_.avail_out);
}

ZlibDecompressor::ZlibDecompressor(FileStream& source, std::function<void()> onProgress)
    : source_(source), onProgress_(std::move(onProgress)), buffer_(kBufferSize) {
  Check(inflateInit(&zs_));
}

ZlibDecompressor::~ZlibDecompressor() { inflateEnd(&zs_); }

size_t ZlibDecompressor::Read(void* buffer, size_t count) {
  if (ended_) return 0;
  zs_.next_out = static_cast<Bytef*>(buffer);
  zs_.avail_out = static_cast<uInt>(count);
  while (zs_.avail_out > 0) {
    if (zs_.avail_in == 0) {
      size_t got = source_.Read(buffer_.data(), buffer_.size());
      if (got == 0) break;
      zs_.next_in = buffer_.data();
      zs_.avail_in = static_cast<uInt>(got);
      if (onProgress_) onProgress_();
    }
    int code = Check(inflate(&zs_, Z_NO_FLUSH));
    if (code == Z_NEED_DICT) throw EZlibError(kPresetDictionaryError);
    if (code == Z_STREAM_END) {
      ended_ = true;
      break;
    }
  }
  return count - zs_.avail_out;
}

}  // namespace app

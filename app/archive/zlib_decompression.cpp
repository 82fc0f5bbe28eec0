#include "app/archive/zlib_decompression.h"

#include <zlib.h>

#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "app/archive/buffer_ring.h"
#include "app/archive/zlib_error.h"

namespace app {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kBuffersPerSide = 8;

// A thread beside the inflater that feeds or drains one ring. Its error
// fails the ring, so the inflater raises it. When the owner leaves, the ring
// is cancelled, which ends the thread's wait, and the thread is joined.
class RingThread {
 public:
  template <typename Work>
  RingThread(BufferRing& ring, Work work)
      : ring_(ring), thread_([this, work = std::move(work)]() mutable {
          try {
            work();
          } catch (...) {
            ring_.Fail(std::current_exception());
          }
        }) {}
  RingThread(const RingThread&) = delete;
  RingThread& operator=(const RingThread&) = delete;
  ~RingThread() { ring_.Cancel(); }

  void Join() { thread_.join(); }

 private:
  BufferRing& ring_;
  std::jthread thread_;
};

// Raw inflate: the zlib header and checksum are handled beside it, so that
// the checksum is computed on the writer thread rather than the inflating one.
struct Inflater {
  Inflater() { CheckZlib(inflateInit2(&zs, -15)); }
  ~Inflater() { inflateEnd(&zs); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream zs{};
};

// The two bytes before the deflate data: method 8 with a window of at most
// 32 KiB, the header check, and no preset dictionary.
// `file` begins the messages: "Compressed backup "<name>" ".
void CheckHeader(const unsigned char (&header)[2], const std::string& file) {
  const bool valid = (header[0] * 256 + header[1]) % 31 == 0 && (header[0] & 0x0F) == Z_DEFLATED && (header[0] >> 4) <= 7;
  if (!valid) throw EZlibError(file + "is damaged: it does not begin as a zlib stream does");
  if (header[1] & 0x20) throw EZlibError(kPresetDictionaryError);
}

// Moves bytes from the inflater's input into part until it is full; true then.
template <size_t N>
bool TakeBytes(z_stream& zs, unsigned char (&part)[N], size_t& taken) {
  while (taken < N && zs.avail_in > 0) {
    part[taken++] = *zs.next_in++;
    --zs.avail_in;
  }
  return taken == N;
}

}  // namespace

void DecompressZlibStream(FileStream& source, FileStream& target, const std::function<void()>& on_progress) {
  Inflater inflater;
  z_stream& zs = inflater.zs;
  BufferRing input(kBuffersPerSide, kBlockSize);
  BufferRing output(kBuffersPerSide, kBlockSize);
  uint64_t consumed = source.Position();
  uLong written = adler32(0L, Z_NULL, 0);  // the checksum of what the writer wrote

  RingThread reader(input, [&source, &input, offset = consumed]() mutable {
    while (RingBuffer* block = input.TakeEmpty()) {
      block->size = source.ReadAt(offset, block->bytes.data(), block->bytes.size());
      offset += block->size;
      if (block->size > 0) input.PutFull();
      if (block->size < block->bytes.size()) break;
    }
    input.Close();
  });
  RingThread writer(output, [&target, &output, &written] {
    while (RingBuffer* block = output.TakeFull()) {
      written = adler32(written, block->bytes.data(), static_cast<uInt>(block->size));
      target.WriteBuffer(block->bytes.data(), block->size);
      output.PutEmpty();
    }
  });

  const std::string file = "Compressed backup \"" + source.FileName() + "\" ";
  enum class Part { Header, Data, Checksum } part = Part::Header;
  unsigned char header[2];
  unsigned char checksum[4];
  size_t taken = 0;
  RingBuffer* out = output.TakeEmpty();
  zs.next_out = out->bytes.data();
  zs.avail_out = static_cast<uInt>(out->bytes.size());
  bool holds_input = false;
  for (;;) {
    if (zs.avail_in == 0) {
      if (holds_input) input.PutEmpty();
      RingBuffer* in = input.TakeFull();
      holds_input = in != nullptr;
      if (!holds_input) break;
      consumed += in->size;
      source.Seek(consumed);
      if (on_progress) on_progress();
      zs.next_in = in->bytes.data();
      zs.avail_in = static_cast<uInt>(in->size);
    }
    if (part == Part::Header) {
      if (!TakeBytes(zs, header, taken)) continue;
      CheckHeader(header, file);
      part = Part::Data;
      taken = 0;
    } else if (part == Part::Data) {
      const int inflated = inflate(&zs, Z_NO_FLUSH);
      if (inflated == Z_DATA_ERROR)
        throw EZlibError(file + "is damaged: its compressed data is invalid (" +
                         (zs.msg ? zs.msg : "Data error") + ")");
      const int code = CheckZlib(inflated);
      if (zs.avail_out == 0) {
        out->size = out->bytes.size();
        output.PutFull();
        out = output.TakeEmpty();
        zs.next_out = out->bytes.data();
        zs.avail_out = static_cast<uInt>(out->bytes.size());
      }
      if (code == Z_STREAM_END) part = Part::Checksum;
    } else if (TakeBytes(zs, checksum, taken)) {
      break;
    }
  }
  out->size = out->bytes.size() - zs.avail_out;
  if (out->size > 0) output.PutFull();
  output.Close();
  writer.Join();
  output.RaiseFailure();
  // The stream must end in its end marker and a whole checksum that matches
  // the data; anything less is a backup cut short or damaged.
  if (part != Part::Checksum || taken != sizeof checksum)
    throw EZlibError(file + "is incomplete: it ends before its end marker");
  const uLong expected = static_cast<uLong>(checksum[0]) << 24 | static_cast<uLong>(checksum[1]) << 16 |
                         static_cast<uLong>(checksum[2]) << 8 | checksum[3];
  if (expected != written) throw EZlibError(file + "is damaged: its checksum does not match its data");
}

}  // namespace app

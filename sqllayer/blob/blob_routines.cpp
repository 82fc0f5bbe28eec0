/*
 * Reads blob information and bodies through an open blob handle, each routine first requiring a
 * client library. GetBlobInfo parses the item list answered by isc_blob_info. ReadBlob fills a
 * buffer of a size the caller already knows, while ReadBlobToEnd grows a heap block until the
 * end-of-stream status and then trims it. Status checks read the calling thread's current status
 * vector right after each call.
 */
#include "sqllayer/blob/blob_routines.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"

namespace sqllayer {

namespace {

// A segment request length is an unsigned short, so no request asks for more.
constexpr int32_t kLargestSegment = 65535;
constexpr int32_t kGrowStep = 64 * 1024;
constexpr int kInfoBufferSize = 100;

dbclient::IClientLibrary& RequireLibrary(dbclient::IClientLibrary* library, const char* routine) {
  if (library == nullptr) {
    throw std::runtime_error(std::string("Can't perform operation ") + routine + ". Unknown client library");
  }
  return *library;
}

// A zero status, or isc_segment in the second status word, means data arrived; a partial segment
// still counts.
bool IsPartialSegment(ISC_STATUS status) {
  return status == 0 || dbclient::CurrentStatusArray()[1] == isc_segment;
}

}  // namespace

TBlobInfo GetBlobInfo(dbclient::IClientLibrary* library, isc_blob_handle* blob_handle) {
  dbclient::IClientLibrary& client = RequireLibrary(library, "GetBlobInfo");
  const char items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment, isc_info_blob_total_length,
                        isc_info_blob_type};
  char answer[kInfoBufferSize] = {};
  // Asks for four items in one call into a 100-byte answer area.
  if (client.isc_blob_info(dbclient::CurrentStatusVector(), blob_handle, sizeof items, items, sizeof answer,
                           answer) > 0) {
    dbclient::RaiseStatusError(client, nullptr);
  }
  TBlobInfo info;
  int at = 0;
  // Each item is its code, a 2-byte length and the value; the walk ends at
  // the end item, at a truncation mark or where the next item would not fit.
  while (at + 3 <= kInfoBufferSize && answer[at] != isc_info_end && answer[at] != isc_info_truncated) {
    const char item = answer[at];
    // The length is 2 bytes in the portable byte order that isc_vax_integer reads.
    const int length = static_cast<int>(client.isc_vax_integer(answer + at + 1, 2));
    at += 3;
    // A length running past the answer area stops the walk, so no value is read beyond it.
    if (length < 0 || at + length > kInfoBufferSize) break;
    const auto value = static_cast<int32_t>(client.isc_vax_integer(answer + at, static_cast<short>(length)));
    switch (item) {
      case isc_info_blob_num_segments: info.SegmentCount = value; break;
      case isc_info_blob_max_segment: info.MaxSegmentSize = value; break;
      case isc_info_blob_total_length: info.TotalLength = value; break;
      // Only the low 16 bits of the type are kept.
      case isc_info_blob_type: info.BlobType = static_cast<int16_t>(value & 0xFFFF); break;
      default: break;
    }
    at += length;
  }
  return info;
}

void ReadBlob(dbclient::IClientLibrary* library, isc_blob_handle* blob_handle, char* buffer, int32_t size) {
  dbclient::IClientLibrary& client = RequireLibrary(library, "ReadBlob");
  int32_t total = 0;
  while (total < size) {
    // Each request is the smaller of 65535 and what remains; a size of 100000 asks for 65535, then
    // 34465.
    const auto chunk = static_cast<unsigned short>(std::min(kLargestSegment, size - total));
    unsigned short length = 0;
    const ISC_STATUS status =
        client.isc_get_segment(dbclient::CurrentStatusVector(), blob_handle, &length, chunk, buffer + total);
    if (!IsPartialSegment(status)) dbclient::RaiseStatusError(client, nullptr);
    // A blob that ends early would otherwise be asked again for ever.
    if (length == 0) break;
    total += length;
  }
}

void ReadBlobToEnd(dbclient::IClientLibrary* library, isc_blob_handle* blob_handle, dbclient::HeapBlock& buffer,
                   int32_t& size) {
  dbclient::IClientLibrary& client = RequireLibrary(library, "ReadBlob");
  // A negative expected size counts as 0, so the first pass grows the block by 64 KiB.
  int32_t capacity = std::max(size, 0);
  int32_t total = 0;
  for (;;) {
    // Grows only once the room is full, so the expected size is filled before any growth.
    if (total == capacity) {
      dbclient::GrowBuffer(buffer, static_cast<uint32_t>(capacity), static_cast<uint32_t>(capacity + kGrowStep));
      capacity += kGrowStep;
    }
    const auto chunk = static_cast<unsigned short>(std::min(kLargestSegment, capacity - total));
    unsigned short length = 0;
    const ISC_STATUS status =
        client.isc_get_segment(dbclient::CurrentStatusVector(), blob_handle, &length, chunk, buffer.get() + total);
    // End of stream ends the loop without raising, and the bytes of that last call are still
    // counted.
    if (status != 0 && dbclient::CurrentStatusArray()[1] == isc_segstr_eof) {
      total += length;
      break;
    }
    if (!IsPartialSegment(status)) dbclient::RaiseStatusError(client, nullptr);
    total += length;
  }
  // Resizes the block to exactly the bytes read.
  if (total != capacity) dbclient::GrowBuffer(buffer, static_cast<uint32_t>(capacity), static_cast<uint32_t>(total));
  size = total;
}

}  // namespace sqllayer

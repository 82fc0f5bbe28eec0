#pragma once
// Reading blob bodies through an open blob handle, segment by segment
// (at most 65535 bytes a request). A missing client library raises the plain
// error "Can't perform operation <routine>. Unknown client library"; a failed
// call raises the calling thread's status-vector error without a raiser. A
// partial segment (isc_segment) is no failure.
#include <ibase.h>

#include <cstdint>

#include "dbclient/grow_buffer.h"
#include "dbclient/client_library_interface.h"

namespace sqllayer {

struct TBlobInfo {
  int32_t SegmentCount = 0;
  int32_t MaxSegmentSize = 0;
  int32_t TotalLength = 0;
  int16_t BlobType = 0;  // 0 segmented, 1 stream
};

// The blob's segment count, largest segment, total length and type.
TBlobInfo GetBlobInfo(dbclient::IClientLibrary* library, isc_blob_handle* blob_handle);

// Fills buffer[0, size) from the blob: the caller knows the body's size.
void ReadBlob(dbclient::IClientLibrary* library, isc_blob_handle* blob_handle, char* buffer, int32_t size);

// Reads until the blob ends. `buffer` holds `size` bytes and is the expected
// body; requests never ask for more than the room left, and the buffer grows
// by 64 KiB while segments keep coming. Afterwards `buffer` holds exactly the
// bytes read and `size` is their count.
void ReadBlobToEnd(dbclient::IClientLibrary* library, isc_blob_handle* blob_handle,
                   dbclient::HeapBlock& buffer, int32_t& size);

}  // namespace sqllayer

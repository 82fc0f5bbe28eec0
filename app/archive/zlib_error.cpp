/*
 * Turns zlib's error codes into EZlibError, so each zlib call can be wrapped and only its success
 * codes read.
 */
#include "app/archive/zlib_error.h"

#include <zlib.h>

namespace app {

int CheckZlib(int code) {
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
      // Success codes such as Z_OK and Z_STREAM_END come back for the caller to test.
      return code;
  }
}

}  // namespace app

/*
 * Compresses a backup file into a ".fbkz" beside it, or expands a ".fbkz" or ".zlib" file back,
 * streaming through zlib in 65535-byte chunks. Both functions change the caller's FileName to the
 * name of the file they write. They report progress through the optional adapter, which is
 * attached to the source stream.
 */
#include "app/compressed_backup.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "app/file_stream.h"
#include "app/zlib_streams.h"

namespace app {

namespace {

constexpr size_t kCopyBufferSize = 65535;

// Position of the extension's "." in the file-name part, or npos.
std::string::size_type ExtensionStart(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  const auto slash = fileName.rfind('/');
  // A '.' before the last '/' belongs to a folder name, so "a.d/x" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  return fileName.substr(0, ExtensionStart(fileName)) + extension;
}

std::string LowerCaseExtension(const std::string& fileName) {
  const auto start = ExtensionStart(fileName);
  std::string extension = start == std::string::npos ? std::string() : fileName.substr(start);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

void CompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter) {
  FileStream source = FileStream::OpenRead(FileName);
  FileName = ChangeFileExt(FileName, ".fbkz");
  FileStream target = FileStream::Create(FileName, source);
  if (Adapter) Adapter->Attach(source);
  auto progress = [&Adapter] {
    if (Adapter) Adapter->DoProgress();
  };
  {
    ZlibCompressor compressor(target, progress);
    std::vector<char> buffer(kCopyBufferSize);
    while (const size_t got = source.Read(buffer.data(), buffer.size())) compressor.Write(buffer.data(), got);
    compressor.Finish();
  }
  // One more progress call follows once the compressor's scope has closed.
  progress();
  target.Close();
}

void DecompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter) {
  const std::string extension = LowerCaseExtension(FileName);
  if (extension != ".zlib" && extension != ".fbkz") throw std::runtime_error("Invalid compressed source file!");
  FileStream source = FileStream::OpenRead(FileName);
  if (Adapter) Adapter->Attach(source);
  ZlibDecompressor decompressor(source, [&Adapter] {
    if (Adapter) Adapter->DoProgress();
  });
  // Example: "db.FBKZ" becomes "db.fbk", and "db.zlib" loses its extension and becomes "db".
  FileName = ChangeFileExt(FileName, extension == ".fbkz" ? ".fbk" : "");
  FileStream output = FileStream::Create(FileName, source);
  std::vector<char> buffer(kCopyBufferSize);
  for (;;) {
    const size_t got = decompressor.Read(buffer.data(), buffer.size());
    output.WriteBuffer(buffer.data(), got);
    // A short read marks the end of the data. When the output is an exact multiple of the buffer,
    // one more Read returns 0, writes nothing and ends the loop.
    if (got < buffer.size()) break;
  }
  output.Close();
}

}  // namespace app

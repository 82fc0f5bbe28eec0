/*
 * Names and runs compressed backups. Compression opens the source, derives the ".fbkz" name and
 * streams through CompressZlibStream into a pending file that appears only at Close. Decompression
 * checks the extension, opens the source and inflates it into a created output. Progress goes
 * through a lambda that calls the checkpoint and then the adapter.
 */
#include "app/archive/compressed_backup.h"

#include <stdexcept>
#include <utility>

#include "app/archive/file_stream.h"
#include "app/archive/zlib_compression.h"
#include "app/archive/zlib_decompression.h"
#include "app/common/file_name_parts.h"
#include "platform/pending_file.h"

namespace app {

namespace {

// The mark of a compression under way, before the random part of its
// temporary name: its file never carries ".fbkz", so a killed run leaves
// nothing that looks like a compressed backup.
constexpr const char* kCompressingMarker = ".compressing-";

}  // namespace

bool IsCompressedBackupName(const std::string& FileName) {
  const std::string extension = LowerCaseExtension(FileName);
  return extension == ".fbkz" || extension == ".zlib";
}

std::string DecompressedBackupName(const std::string& FileName) {
  return ChangeFileExt(FileName, LowerCaseExtension(FileName) == ".fbkz" ? ".fbk" : "");
}

void CompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter,
                        const std::function<void()>& Checkpoint) {
  FileStream source = FileStream::OpenRead(FileName);
  // The name changes only after the source has opened, so a failed open leaves FileName as it was.
  FileName = ChangeFileExt(FileName, ".fbkz");
  FileStream target =
      FileStream::CreateNew(FileName, ChangeFileExt(FileName, std::string(kCompressingMarker) + "XXXXXX"));
  if (Adapter) Adapter->Attach(source);
  // The checkpoint runs before the report, so its error ends the run before a percentage is shown.
  auto progress = [&Adapter, &Checkpoint] {
    if (Checkpoint) Checkpoint();
    if (Adapter) Adapter->DoProgress();
  };
  CompressZlibStream(source, target, progress);
  // A last call once the source is at its end, which makes the adapter report 100%.
  progress();
  target.Close();
}

void CompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter) {
  CompressBackupFile(FileName, std::move(Adapter), {});
}

void RemoveAbandonedCompressions(const std::string& Folder, const std::function<bool(std::string_view)>& IsOurs) {
  platform::RemoveAbandonedPendingFiles(Folder, kCompressingMarker, IsOurs);
}

void DecompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter) {
  // The extension is checked before anything is opened, so a wrong name touches no file.
  if (!IsCompressedBackupName(FileName)) throw std::runtime_error("Invalid compressed source file!");
  FileStream source = FileStream::OpenRead(FileName);
  FileName = DecompressedBackupName(FileName);
  DecompressBackupStream(source, FileName, std::move(Adapter));
}

void DecompressBackupStream(FileStream& Source, const std::string& Target,
                            std::unique_ptr<TStreamProgressAdapter> Adapter) {
  FileStream output = FileStream::Create(Target, Source);
  DecompressBackupStream(Source, output, std::move(Adapter));
}

void DecompressBackupStream(FileStream& Source, FileStream& Output, std::unique_ptr<TStreamProgressAdapter> Adapter) {
  if (Adapter) Adapter->Attach(Source);
  DecompressZlibStream(Source, Output, [&Adapter] {
    if (Adapter) Adapter->DoProgress();
  });
  Output.Close();
}

}  // namespace app

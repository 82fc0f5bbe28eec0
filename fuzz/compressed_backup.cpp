// Decompression of a compressed backup made of arbitrary bytes.
//
// Input: the bytes of a ".fbkz" file. DecompressBackupFile either raises one
// of the designed errors or writes the backup: the bytes that zlib inflates
// from the file up to the end of its stream. A damaged stream raises "Data
// error", one whose checksum does not match or that is cut short raises the
// message naming the file, one whose header asks for a preset dictionary is
// refused. The source stays as it was and
// nothing but the backup is written beside it; the progress texts keep
// their form.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/archive/zlib_streams.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/scratch_folder.h"

namespace {

enum class Outcome { Backup, DataError, ChecksumMismatch, Incomplete, NeedsDictionary };

struct Inflated {
  Outcome outcome = Outcome::Incomplete;
  std::string bytes;
};

// What zlib makes of the whole file in one go.
Inflated InflateAll(const uint8_t* data, size_t size) {
  Inflated result;
  z_stream zs{};
  FUZZ_CHECK(inflateInit(&zs) == Z_OK);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  unsigned char chunk[65536];
  for (;;) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    const int code = inflate(&zs, Z_NO_FLUSH);
    result.bytes.append(reinterpret_cast<const char*>(chunk), sizeof chunk - zs.avail_out);
    if (code == Z_STREAM_END) result.outcome = Outcome::Backup;
    if (code == Z_NEED_DICT) result.outcome = Outcome::NeedsDictionary;
    if (code == Z_DATA_ERROR)
      result.outcome = std::string_view(zs.msg ? zs.msg : "") == "incorrect data check" ? Outcome::ChecksumMismatch
                                                                                          : Outcome::DataError;
    if (code != Z_OK) break;
  }
  inflateEnd(&zs);
  // A header that asks for a preset dictionary is refused as soon as it is
  // read, also when the file ends before the dictionary's identifier (zlib
  // then only runs out of input). zlib has accepted the header's check bits
  // when it raised no data error.
  if (result.outcome == Outcome::Incomplete && size >= 2 && (data[1] & 0x20) != 0)
    result.outcome = Outcome::NeedsDictionary;
  return result;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsProgressText(std::string_view text) {
  if (text == "100%") return true;
  if (!text.ends_with("%.. ")) return false;
  text.remove_suffix(4);
  if (text.empty() || text.size() > 2) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testsupport::ScratchFolder folder;
  const std::filesystem::path source = folder.Path() / "employee.fbkz";
  const std::filesystem::path backup = folder.Path() / "employee.fbk";
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::filesystem::remove(backup);
  std::ofstream(source, std::ios::binary | std::ios::trunc) << original;

  auto adapter = std::make_unique<app::TStreamProgressAdapter>([](const std::string& text, bool batched, bool new_line) {
    FUZZ_CHECK(!batched && !new_line && IsProgressText(text));
    return true;
  });
  std::string file_name = source.string();
  const Inflated expected = InflateAll(data, size);
  try {
    app::DecompressBackupFile(file_name, std::move(adapter));
    FUZZ_CHECK(expected.outcome == Outcome::Backup);
    FUZZ_CHECK(file_name == backup.string());
    FUZZ_CHECK(ReadFile(backup) == expected.bytes);
  } catch (const app::EZlibError& error) {
    const std::string text = error.what();
    const std::string named = "Compressed backup \"" + source.string() + "\" ";
    if (expected.outcome == Outcome::DataError)
      FUZZ_CHECK(text == named + "is damaged: it does not begin as a zlib stream does" ||
                 text.rfind(named + "is damaged: its compressed data is invalid (", 0) == 0);
    if (expected.outcome == Outcome::ChecksumMismatch)
      FUZZ_CHECK(text == named + "is damaged: its checksum does not match its data");
    if (expected.outcome == Outcome::Incomplete) FUZZ_CHECK(text == named + "is incomplete: it ends before its end marker");
    if (expected.outcome == Outcome::NeedsDictionary) FUZZ_CHECK(text == app::kPresetDictionaryError);
    FUZZ_CHECK(expected.outcome != Outcome::Backup);
  }

  FUZZ_CHECK(ReadFile(source) == original);
  std::set<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) written.insert(entry.path());
  FUZZ_CHECK(written == (std::set<std::filesystem::path>{source, backup}));
  return 0;
}

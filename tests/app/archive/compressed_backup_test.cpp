// Compressed backups against real zlib, with Python's zlib module as the
// independent implementation on the other side of the file form.
#include "app/archive/compressed_backup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/archive/block_compressor.h"
#include "app/archive/zlib_error.h"
#include "tests/app/archive/archive_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using namespace archivetest;

// One call of the progress callback: its three arguments plus the thread it ran on, so tests can
// check where reports come from.
struct LogCall {
  std::string text;
  bool batched;
  bool new_line;
  std::thread::id thread;
};

// An adapter whose callback records every call and asks to abort each time.
struct Recorder {
  // Calls in the order they were made; tests read it only after the compress or decompress call
  // has returned.
  std::vector<LogCall> calls;

  std::unique_ptr<app::TStreamProgressAdapter> Adapter() {
    // The lambda captures this, which holds because each Recorder lives on the test's stack until
    // the call using the adapter has returned.
    return std::make_unique<app::TStreamProgressAdapter>([this](const std::string& text, bool batched, bool new_line) {
      calls.push_back({text, batched, new_line, std::this_thread::get_id()});
      return false;
    });
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& call : calls) texts.push_back(call.text);
    return texts;
  }
};

// An adapter built from a default-constructed app::TLogEvent, for calls whose progress a test does
// not look at.
std::unique_ptr<app::TStreamProgressAdapter> Silent() {
  return std::make_unique<app::TStreamProgressAdapter>(app::TLogEvent{});
}

// CompressBackupFile writes the output name back into its argument, so this returns it, for
// example X.gbk becoming X.fbkz.
std::string Compress(const fs::path& source) {
  std::string name = source.string();
  app::CompressBackupFile(name, Silent());
  return name;
}

// Returns the exception text, or "no error" when the routine returns, so one EXPECT_EQ checks the
// message; name keeps whatever the routine wrote into it before failing.
std::string ErrorOf(void (*routine)(std::string&, std::unique_ptr<app::TStreamProgressAdapter>), std::string& name) {
  try {
    routine(name, Silent());
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

struct Content {
  const char* label;
  std::string bytes;
};

// Lets gtest print the label instead of megabytes of bytes when a parameterised case fails.
void PrintTo(const Content& content, std::ostream* out) { *out << content.label; }

class CompressedBackupRoundTrip : public ::testing::TestWithParam<Content> {};

TEST_P(CompressedBackupRoundTrip, IsOneStandardZlibStreamThatComesBackWhole) {
  testsupport::ScratchFolder scratch;
  const std::string& original = GetParam().bytes;
  WriteFile(scratch.Path() / "X.gbk", original);

  const std::string compressed = Compress(scratch.Path() / "X.gbk");
  EXPECT_EQ(compressed, (scratch.Path() / "X.fbkz").string());
  EXPECT_EQ(ReadFile(scratch.Path() / "X.gbk"), original);
  EXPECT_EQ(ReadFile(compressed).substr(0, 2), "\x78\x9C");

  // PythonInflate refuses data after the stream's end, so this passing also shows the file holds
  // one stream with nothing appended.
  ASSERT_TRUE(PythonInflate(compressed, scratch.Path() / "python.out"));
  EXPECT_TRUE(ReadFile(scratch.Path() / "python.out") == original);
  // Below two app::kCompressionBlockSize blocks the output must equal Python's level-6 stream byte
  // for byte; larger sources are checked only by inflating them.
  if (original.size() < 2 * app::kCompressionBlockSize) {
    ASSERT_TRUE(Python("open(sys.argv[2], 'wb').write(zlib.compress(open(sys.argv[1], 'rb').read(), 6))",
                       {scratch.Path() / "X.gbk", scratch.Path() / "python.fbkz"}));
    EXPECT_TRUE(ReadFile(compressed) == ReadFile(scratch.Path() / "python.fbkz")) << "same level, same stream";
  }

  // Decompression names its output itself, here turning X.fbkz into X.fbk beside the original
  // X.gbk.
  std::string name = compressed;
  app::DecompressBackupFile(name, Silent());
  EXPECT_EQ(name, (scratch.Path() / "X.fbk").string());
  EXPECT_TRUE(ReadFile(name) == original);
}

// Sizes run from empty and one byte up to sources spanning many buffers, with random bytes that
// barely shrink and row text that shrinks well.
INSTANTIATE_TEST_SUITE_P(
    Contents, CompressedBackupRoundTrip,
    ::testing::Values(Content{"Empty", ""}, Content{"OneByte", "x"}, Content{"SmallRandom", RandomBytes(1000, 1)},
                      Content{"RandomOverManyBuffers", RandomBytes(1'000'003, 2)},
                      Content{"CompressibleOverManyBuffers", CompressibleBytes(5'000'000)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CompressedBackup, DecompressesStreamsOfAnyZlibSettings) {
  testsupport::ScratchFolder scratch;
  // Text followed by random bytes, so one stream holds stretches that compress well and stretches
  // that do not.
  const std::string original = CompressibleBytes(300'000) + RandomBytes(100'000, 3);
  WriteFile(scratch.Path() / "plain", original);
  // Each string is the argument list of zlib.compressobj: level, method and window bits, with
  // memory level and strategy added in the last one. Level 0 stores without compressing, and
  // window bits 9 and 12 give streams with windows smaller than the default 15; decompression must
  // read them all.
  for (const char* settings : {"0, zlib.DEFLATED, 15", "1, zlib.DEFLATED, 15", "9, zlib.DEFLATED, 9",
                               "6, zlib.DEFLATED, 12, 1, zlib.Z_HUFFMAN_ONLY"}) {
    SCOPED_TRACE(settings);
    // The .zlib suffix is dropped on decompression, so the output lands at X.gbk.
    const fs::path archive = scratch.Path() / "X.gbk.zlib";
    ASSERT_TRUE(Python(std::string("c = zlib.compressobj(") + settings +
                           "); open(sys.argv[2], 'wb').write(c.compress(open(sys.argv[1], 'rb').read()) + c.flush())",
                       {scratch.Path() / "plain", archive}));
    std::string name = archive.string();
    app::DecompressBackupFile(name, Silent());
    EXPECT_EQ(name, (scratch.Path() / "X.gbk").string());
    EXPECT_TRUE(ReadFile(name) == original);
  }
}

TEST(CompressedBackup, NamesItsOutputFromTheSourceName) {
  struct Case {
    const char* source;
    const char* output;
  };
  testsupport::ScratchFolder scratch;
  fs::create_directory(scratch.Path() / "a.b");
  // A final .gbk or .fbk gives way to .fbkz and any other name gets .fbkz appended; dots in a
  // folder name or an earlier extension do not count, as a.b/X and X.tar.gbk show.
  for (const Case& c : {Case{"X.gbk", "X.fbkz"}, Case{"X", "X.fbkz"}, Case{"a.b/X", "a.b/X.fbkz"},
                        Case{"X.tar.gbk", "X.tar.fbkz"}, Case{"X.fbk", "X.fbkz"}}) {
    SCOPED_TRACE(c.source);
    WriteFile(scratch.Path() / c.source, "backup");
    // Several sources target X.fbkz, and compression refuses an existing output, so the previous
    // case's output is removed first.
    fs::remove(scratch.Path() / c.output);
    std::string name = (scratch.Path() / c.source).string();
    app::CompressBackupFile(name, Silent());
    EXPECT_EQ(name, (scratch.Path() / c.output).string());
  }
  // The compressed extension is matched in any case, while the new name takes lower-case .fbk, as
  // X.FBKZ giving X.fbk shows.
  for (const Case& c : {Case{"X.fbkz", "X.fbk"}, Case{"X.FBKZ", "X.fbk"}, Case{"X.gbk.zlib", "X.gbk"},
                        Case{"X.zlib", "X"}, Case{"X.ZLIB", "X"}, Case{"a.b/X.Zlib", "a.b/X"}}) {
    SCOPED_TRACE(c.source);
    // Every source gets the stream of "backup" left at X.fbkz by the last compression case above.
    WriteFile(scratch.Path() / c.source, ReadFile(scratch.Path() / "X.fbkz"));
    std::string name = (scratch.Path() / c.source).string();
    app::DecompressBackupFile(name, Silent());
    EXPECT_EQ(name, (scratch.Path() / c.output).string());
    EXPECT_EQ(ReadFile(name), "backup");
  }
}

TEST(CompressedBackup, CompressionNeverReplacesAFileWhileDecompressionDoes) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  const std::string earlier = RandomBytes(200'000, 4);
  WriteFile(folder / "X.gbk", "new backup");
  WriteFile(folder / "X.fbkz", earlier);
  WriteFile(folder / "X.fbk", RandomBytes(200'000, 5));
  std::string name = (folder / "X.gbk").string();
  // The refusal carries the system's reason text after the quoted target name.
  EXPECT_EQ(ErrorOf(app::CompressBackupFile, name), "Cannot create file \"" + (folder / "X.fbkz").string() + "\". File exists");
  EXPECT_TRUE(ReadFile(folder / "X.fbkz") == earlier);
  // Nothing new appears after the refusal: no output and no temporary file.
  EXPECT_THAT(FolderEntries(folder), ElementsAre("X.fbk", "X.fbkz", "X.gbk"));

  // With the old X.fbkz gone, compression succeeds, and decompression then replaces the existing
  // random X.fbk.
  fs::remove(folder / "X.fbkz");
  name = Compress(folder / "X.gbk");
  app::DecompressBackupFile(name, Silent());
  EXPECT_EQ(ReadFile(name), "new backup");
}

TEST(CompressedBackup, RefusesSourcesWithoutACompressedExtensionBeforeOpeningThem) {
  testsupport::ScratchFolder scratch;
  const char* sources[] = {"X.gz", "X.fbk", "X", "X.zlib.gbk"};
  for (const char* source : sources) WriteFile(scratch.Path() / source, "x");
  // missing.zip does not exist, yet it gets the same message, which shows the name is judged
  // before any open.
  for (const char* source : {"X.gz", "X.fbk", "X", "X.zlib.gbk", "missing.zip"}) {
    SCOPED_TRACE(source);
    std::string name = (scratch.Path() / source).string();
    EXPECT_EQ(ErrorOf(app::DecompressBackupFile, name), "Invalid compressed source file!");
    // A refused name is left as it was given.
    EXPECT_EQ(name, (scratch.Path() / source).string());
  }
  // Only the four written files remain, so no refusal created anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), std::size(sources));
}

// Percentages of compression: how many come depends on when the output
// buffer fills, but every sequence obeys the same rule, comes from the calling
// thread while workers compress, and ends with 100% at most twice.
TEST(CompressedBackup, CompressionReportsFollowTheProgressRule) {
  struct Case {
    const char* label;
    std::string bytes;
    // A lower bound only, since the exact count depends on when the output buffer fills.
    size_t minimumReports;
  };
  const Case cases[] = {{"random 200 KiB", RandomBytes(200 * 1024, 6), 2},
                        {"random 1 MiB", RandomBytes(1024 * 1024, 7), 4},
                        {"random 3 MiB + 1", RandomBytes(3 * 1024 * 1024 + 1, 8), 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::ScratchFolder scratch;
    WriteFile(scratch.Path() / "X.gbk", c.bytes);
    Recorder recorder;
    std::string name = (scratch.Path() / "X.gbk").string();
    app::CompressBackupFile(name, recorder.Adapter());

    ASSERT_GE(recorder.calls.size(), c.minimumReports);
    EXPECT_EQ(recorder.calls.back().text, "100%");
    // The previous percentage, 0 before the first report.
    int last = 0;
    for (const auto& call : recorder.calls) {
      EXPECT_FALSE(call.batched);
      EXPECT_FALSE(call.new_line);
      EXPECT_EQ(call.thread, std::this_thread::get_id()) << "reports come from the calling thread";
      // After a 100% the only report allowed is another 100%; the next non-100 report fails the
      // EXPECT_LT below.
      if (call.text == "100%") {
        last = 100;
        continue;
      }
      EXPECT_LT(last, 100) << "only 100% may follow 100%";
      // Intermediate reports have the form "N%.. ", so the last four characters are checked before
      // stoi reads the leading number.
      ASSERT_EQ(call.text.substr(call.text.size() - 4), "%.. ") << call.text;
      const int percent = std::stoi(call.text);
      // Each step must exceed 20 points, so at most four intermediate reports fit, for example 21,
      // 42, 63 and 84, before the final 100%.
      EXPECT_GT(percent - last, 20) << call.text;
      last = percent;
    }
    // One 100% can come while compressing and one at the end, so more than two would break the
    // rule.
    EXPECT_LE(std::count_if(recorder.calls.begin(), recorder.calls.end(),
                            [](const LogCall& call) { return call.text == "100%"; }),
              2);
    // Every callback answered false, yet the output is a whole stream.
    EXPECT_TRUE(PythonInflate(name, scratch.Path() / "check")) << "the ignored abort answer stopped nothing";
  }
}

TEST(CompressedBackup, SourcesSmallerThanOneBufferReportOnlyTheFinal100) {
  // Twenty million zero bytes belong with the small cases because reports follow the filling of
  // the output buffer, and zeros compress to very little.
  for (const std::string& bytes : {std::string(), RandomBytes(10'000, 9), std::string(20'000'000, '\0')}) {
    SCOPED_TRACE(bytes.size());
    testsupport::ScratchFolder scratch;
    WriteFile(scratch.Path() / "X.gbk", bytes);
    Recorder recorder;
    std::string name = (scratch.Path() / "X.gbk").string();
    app::CompressBackupFile(name, recorder.Adapter());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, "100%");
    EXPECT_FALSE(recorder.calls[0].batched);
    EXPECT_FALSE(recorder.calls[0].new_line);
  }
}

// Decompression reads its source in 64 KiB blocks and reports after each, so
// the sequence follows from the compressed file's size alone. A stream cut
// short anywhere, at a block's end too, fails naming the file once what was
// there has been read and reported.
TEST(CompressedBackup, TruncatedStreamsFailNamingTheFileAfterExactReports) {
  struct Case {
    size_t compressedSize;
    // The exact expected sequence; an empty list leaves the reports unchecked and only the error
    // is compared.
    std::vector<std::string> reports;
  };
  // The expected lists fit compression's rule of more than 20 points per step: ten exact 64 KiB
  // blocks add 10 points per read, giving reports at 30, 60 and 90, then 100%.
  std::vector<Case> cases = {
      {0, {}},
      {1, {"100%"}},
      {2, {"100%"}},
      {1000, {"100%"}},
      {65536, {"100%"}},
      {65537, {"100%", "100%"}},
      {5 * 65536 + 100, {"40%.. ", "80%.. ", "100%"}},
      {10 * 65536, {"30%.. ", "60%.. ", "90%.. ", "100%"}},
  };
  testsupport::ScratchFolder scratch;
  const std::string original = RandomBytes(1024 * 1024, 10);
  WriteFile(scratch.Path() / "whole.gbk", original);
  const std::string stream = ReadFile(Compress(scratch.Path() / "whole.gbk"));
  // Adds cuts at each 64 KiB boundary of a real 1 MiB stream, where a read ends exactly at the
  // cut, cuts one to five bytes short of the end, and one in the middle.
  for (size_t boundary = 65536; boundary < stream.size(); boundary += 65536) cases.push_back({boundary, {}});
  for (size_t cut = 1; cut <= 5; ++cut) cases.push_back({stream.size() - cut, {}});
  cases.push_back({stream.size() / 2, {}});
  // One file is rewritten for every case, so the expected message names the same path each time.
  const std::string name = (scratch.Path() / "cut.fbkz").string();
  const std::string message = "Compressed backup \"" + name + "\" is incomplete: it ends before its end marker";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compressedSize);
    // A size of 0 leaves an empty file, which must also fail as incomplete rather than decompress
    // to nothing.
    WriteFile(name, stream.substr(0, c.compressedSize));
    Recorder recorder;
    std::string output = name;
    try {
      app::DecompressBackupFile(output, recorder.Adapter());
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), message);
    }
    if (!c.reports.empty()) {
      EXPECT_THAT(recorder.Texts(), ElementsAreArray(c.reports));
    }
    for (const auto& call : recorder.calls) {
      EXPECT_FALSE(call.batched || call.new_line);
      EXPECT_EQ(call.thread, std::this_thread::get_id()) << "reports come from the inflating thread";
    }
  }
}

TEST(CompressedBackup, IgnoresBytesAfterTheStream) {
  testsupport::ScratchFolder scratch;
  const std::string original = CompressibleBytes(100'000);
  WriteFile(scratch.Path() / "X.gbk", original);
  const std::string compressed = Compress(scratch.Path() / "X.gbk");
  // Decompression stops at the stream's end and ignores what follows, unlike PythonInflate.
  WriteFile(compressed, ReadFile(compressed) + "trailing bytes");
  std::string name = compressed;
  app::DecompressBackupFile(name, Silent());
  EXPECT_TRUE(ReadFile(name) == original);
}

TEST(CompressedBackup, DamagedStreamsFail) {
  testsupport::ScratchFolder scratch;
  WriteFile(scratch.Path() / "X.gbk", CompressibleBytes(400'000));
  const std::string stream = ReadFile(Compress(scratch.Path() / "X.gbk"));
  const std::string name = (scratch.Path() / "D.fbkz").string();
  struct Damage {
    const char* label;
    size_t offset;
    std::string error;
  };
  // Three spots: the first header byte, the middle of the deflate data and the last byte. In this
  // stream the middle flip still yields data, so it is caught by the checksum rather than as
  // invalid data.
  for (const Damage& d :
       {Damage{"header", 0, "Compressed backup \"" + name + "\" is damaged: it does not begin as a zlib stream does"},
        Damage{"deflate data", stream.size() / 2,
               "Compressed backup \"" + name + "\" is damaged: its checksum does not match its data"},
        Damage{"checksum", stream.size() - 1,
               "Compressed backup \"" + name + "\" is damaged: its checksum does not match its data"}}) {
    SCOPED_TRACE(d.label);
    std::string damaged = stream;
    damaged[d.offset] = static_cast<char>(damaged[d.offset] ^ 0x55);
    WriteFile(name, damaged);
    std::string output = name;
    EXPECT_EQ(ErrorOf(app::DecompressBackupFile, output), d.error);
    // A failed decompression leaves its source byte for byte as it was.
    EXPECT_EQ(ReadFile(name), damaged) << "the source is never changed";
  }
  // A single flipped bit anywhere in the last part of the stream, where a
  // flip may leave the deflate data readable, fails the decompression or
  // (in the padding bits after the data's end) changes nothing.
  const std::string original = ReadFile(scratch.Path() / "X.gbk");
  // The last 64 bytes times 8 bits give 512 single-bit variants, each decompressed on its own.
  for (size_t offset = stream.size() - 64; offset < stream.size(); ++offset) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = stream;
      damaged[offset] = static_cast<char>(damaged[offset] ^ (1 << bit));
      WriteFile(name, damaged);
      std::string output = name;
      // A failing variant passes whatever its message; only a decompression that succeeds with
      // different bytes fails.
      if (ErrorOf(app::DecompressBackupFile, output) == "no error") {
        EXPECT_TRUE(ReadFile(output) == original) << offset << " bit " << bit << " gave a wrong backup";
      }
    }
  }
  // Plain text named .zlib passes the name check, so the failure comes from the first bytes.
  WriteFile(scratch.Path() / "G.zlib", ReadFile(scratch.Path() / "X.gbk").substr(0, 1000));
  std::string zlib = (scratch.Path() / "G.zlib").string();
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, zlib),
            "Compressed backup \"" + zlib + "\" is damaged: it does not begin as a zlib stream does")
      << "not a zlib stream at all";
  // A valid header followed by what is no deflate data.
  WriteFile(name, std::string("\x78\x9c") + "\xff this is not deflate data");
  std::string garbage = name;
  // zlib's own reason text is carried in parentheses after the fixed message.
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, garbage),
            "Compressed backup \"" + name + "\" is damaged: its compressed data is invalid (invalid block type)");
}

TEST(CompressedBackup, RefusesAStreamThatNeedsAPresetDictionary) {
  testsupport::ScratchFolder scratch;
  WriteFile(scratch.Path() / "plain", CompressibleBytes(10'000));
  // zdict makes Python write a stream whose header asks for a preset dictionary, which
  // decompression refuses with its own message.
  ASSERT_TRUE(Python(
      "c = zlib.compressobj(zdict=b'customer name and address'); "
      "open(sys.argv[2], 'wb').write(c.compress(open(sys.argv[1], 'rb').read()) + c.flush())",
      {scratch.Path() / "plain", scratch.Path() / "X.fbkz"}));
  std::string name = (scratch.Path() / "X.fbkz").string();
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, name), app::kPresetDictionaryError);
}

TEST(CompressedBackup, ReportsFilesThatCannotBeOpenedOrCreated) {
  testsupport::ScratchFolder scratch;
  const std::string folder = scratch.Path().string();

  std::string name = folder + "/missing.gbk";
  // Open failures quote the name and add the system's reason; the name stays and no output
  // appears.
  EXPECT_EQ(ErrorOf(app::CompressBackupFile, name),
            "Cannot open file \"" + folder + "/missing.gbk\". No such file or directory");
  EXPECT_EQ(name, folder + "/missing.gbk");
  EXPECT_FALSE(fs::exists(folder + "/missing.fbkz"));

  name = folder + "/missing.fbkz";
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, name),
            "Cannot open file \"" + folder + "/missing.fbkz\". No such file or directory");
  EXPECT_EQ(name, folder + "/missing.fbkz");

  fs::create_directory(folder + "/folder.gbk");
  name = folder + "/folder.gbk";
  // A folder with the source's name fails at open, not at read.
  EXPECT_EQ(ErrorOf(app::CompressBackupFile, name), "Cannot open file \"" + folder + "/folder.gbk\". Is a directory");

  WriteFile(folder + "/X.gbk", "backup");
  fs::create_directory(folder + "/X.fbkz");
  name = folder + "/X.gbk";
  // The source opens but the target is a folder, and name already holds the target.
  EXPECT_EQ(ErrorOf(app::CompressBackupFile, name), "Cannot create file \"" + folder + "/X.fbkz\". File exists");
  EXPECT_EQ(name, folder + "/X.fbkz") << "the new name stays after a later failure";

  WriteFile(folder + "/Z.gbk", "backup");
  WriteFile(folder + "/Y.fbkz", ReadFile(Compress(folder + "/Z.gbk")));
  fs::create_directory(folder + "/Y.fbk");
  name = folder + "/Y.fbkz";
  // Decompression also sets name to its target before creating it, so the failing file is the one
  // named.
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, name), "Cannot create file \"" + folder + "/Y.fbk\". Is a directory");
  EXPECT_EQ(name, folder + "/Y.fbk");
}

TEST(CompressedBackup, NeverTurnsTheSourceIntoItsOwnTarget) {
  testsupport::ScratchFolder scratch;
  const std::string folder = scratch.Path().string();
  const std::string backup = RandomBytes(100'000, 11);
  WriteFile(folder + "/X.fbkz", backup);
  std::string name = folder + "/X.fbkz";
  // Compressing X.fbkz would target X.fbkz itself; only the prefix is checked since the reason
  // text may vary, and the file keeps its bytes.
  EXPECT_THAT(ErrorOf(app::CompressBackupFile, name), HasSubstr("Cannot create file \"" + folder + "/X.fbkz\". "));
  EXPECT_TRUE(ReadFile(folder + "/X.fbkz") == backup);

  WriteFile(folder + "/Y.gbk", backup);
  // The target name is a symlink to the source, so creating it must fail rather than write through
  // the link into Y.gbk.
  fs::create_symlink(folder + "/Y.gbk", folder + "/Y.fbkz");
  name = folder + "/Y.gbk";
  EXPECT_THAT(ErrorOf(app::CompressBackupFile, name), HasSubstr("Cannot create file \"" + folder + "/Y.fbkz\". "));
  EXPECT_TRUE(ReadFile(folder + "/Y.gbk") == backup);
}

// A compression that runs out of disk space keeps the backup, leaves nothing
// else behind and says which file could not be written and why.
TEST(CompressedBackup, AFullDiskLeavesOnlyTheBackupAndNamesTheFileAndTheReason) {
  testsupport::ScratchFolder scratch;
  // A 512 KiB file system holds the 300,000-byte backup but not a second copy of about the same
  // size.
  testsupport::SmallDisk disk(scratch.Path(), "small", 512 * 1024);
  const std::string folder = disk.Path().string();
  const std::string backup = RandomBytes(300'000, 12);  // does not compress: backup and copy do not fit
  WriteFile(folder + "/X.gbk", backup);
  std::string name = folder + "/X.gbk";
  EXPECT_EQ(ErrorOf(app::CompressBackupFile, name),
            "Cannot write file \"" + folder + "/X.fbkz\". No space left on device");
  // The partly written temporary file is removed after the write fails.
  EXPECT_THAT(FolderEntries(folder), ElementsAre("X.gbk"));
  EXPECT_TRUE(ReadFile(folder + "/X.gbk") == backup);

  // Decompression onto a device that stores nothing.
  WriteFile(scratch.Path() / "Y.gbk", backup);
  Compress(scratch.Path() / "Y.gbk");
  // Writes to /dev/full fail with ENOSPC, so decompression through this link fails at its first
  // write.
  fs::create_symlink("/dev/full", scratch.Path() / "Y.fbk");
  name = (scratch.Path() / "Y.fbkz").string();
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, name),
            "Cannot write file \"" + (scratch.Path() / "Y.fbk").string() + "\". No space left on device");
}

// A compression killed while it writes leaves the backup whole and no file
// under the compressed name.
TEST(CompressedBackup, AKilledCompressionLeavesNoCompressedFile) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  // A backup this large keeps the child writing long enough for the parent to catch it.
  const std::string backup = RandomBytes(48'000'000, 14);
  WriteFile(folder / "X.gbk", backup);

  // The compression runs in a child so SIGKILL can end it mid-write with no handler run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string name = (folder / "X.gbk").string();
    app::CompressBackupFile(name, nullptr);
    ::_exit(0);
  }
  // Kill it as soon as its output holds data.
  bool writing = false;
  // Polls up to 20,000 times, 500 microseconds apart, for a temporary X.compressing- file that
  // already has bytes.
  for (int i = 0; i < 20000 && !writing; ++i) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("X.compressing-") && entry.file_size() > 0) writing = true;
    if (!writing) ::usleep(500);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(writing);
  // If the child finished before the kill, the rest would say nothing about a killed compression.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the compression ended before it could be killed";

  // Only the temporary name was ever written, so a killed run leaves no X.fbkz.
  EXPECT_FALSE(fs::exists(folder / "X.fbkz"));
  EXPECT_TRUE(ReadFile(folder / "X.gbk") == backup);
}

// Compresses the file in a child process and returns its id.
pid_t CompressInChild(const fs::path& backup) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::string name = backup.string();
    app::CompressBackupFile(name, nullptr);
    ::_exit(0);
  }
  return child;
}

// The temporary file of a compression in folder, other than `other`, once it
// holds data; empty when none comes within a minute.
fs::path AwaitCompressing(const fs::path& folder, const fs::path& other = {}) {
  // 120,000 polls of 500 microseconds make the minute named above.
  for (int i = 0; i < 120000; ++i) {
    std::error_code error;
    // The error_code forms keep a file that vanishes during the listing from throwing, and an
    // entry whose size cannot be read is skipped.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path() != other && entry.path().filename().string().find(".compressing-") != std::string::npos &&
          entry.file_size(error) > 0 && !error)
        return entry.path();
    }
    ::usleep(500);
  }
  return {};
}

int WaitFor(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// The file a killed compression leaves goes; the file of a compression under
// way in another process stays, and that compression ends well.
TEST(CompressedBackup, RemovingAbandonedCompressionsSparesTheOneUnderWay) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  const std::string backup = RandomBytes(48'000'000, 15);
  WriteFile(folder / "X.gbk", backup);

  const pid_t killed = CompressInChild(folder / "X.gbk");
  // The first child is killed once its temporary file has data, so that file is left behind as
  // abandoned.
  const fs::path left = AwaitCompressing(folder);
  ::kill(killed, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(WaitFor(killed))) << "the compression ended before it could be killed";
  ASSERT_FALSE(left.empty());

  // The second child is stopped, not killed, so its temporary file belongs to a live process while
  // the cleanup runs.
  const pid_t held = CompressInChild(folder / "X.gbk");
  const fs::path writing = AwaitCompressing(folder, left);
  ::kill(held, SIGSTOP);
  int stopped = 0;
  ::waitpid(held, &stopped, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << "the compression ended before it could be held";
  ASSERT_FALSE(writing.empty());
  ASSERT_TRUE(fs::exists(writing)) << "the compression ended before it could be held";
  // The predicate gets each file's stem, X here, and only files of accepted stems may go; with Y
  // accepted nothing is removed.
  app::RemoveAbandonedCompressions(folder.string(), [](std::string_view stem) { return stem == "Y"; });
  EXPECT_THAT(FolderEntries(folder), ::testing::UnorderedElementsAre(left.filename(), writing.filename(), "X.gbk"))
      << "only the files of stems that the caller calls its own go";
  // With X accepted the killed child's file goes while the stopped child's file stays, so the
  // cleanup tells them apart by more than the stem.
  app::RemoveAbandonedCompressions(folder.string(), [](std::string_view stem) { return stem == "X"; });
  EXPECT_THAT(FolderEntries(folder), ElementsAre(writing.filename(), "X.gbk"));
  ::kill(held, SIGCONT);
  const int status = WaitFor(held);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The resumed child turned its temporary file into X.fbkz and left nothing else.
  EXPECT_THAT(FolderEntries(folder), ElementsAre("X.fbkz", "X.gbk"));
  std::string name = (folder / "X.fbkz").string();
  app::DecompressBackupFile(name, nullptr);
  EXPECT_TRUE(ReadFile(folder / "X.fbk") == backup);
}

// An error of the caller's checkpoint ends the compression as a failure.
TEST(CompressedBackup, ACheckpointsErrorEndsTheCompressionLeavingOnlyTheSource) {
  testsupport::ScratchFolder scratch;
  const std::string backup = RandomBytes(1'000'000, 16);
  WriteFile(scratch.Path() / "X.gbk", backup);
  std::string name = (scratch.Path() / "X.gbk").string();
  int checkpoints = 0;
  try {
    // The third checkpoint throws; the exception reaches the caller unchanged, and neither output
    // nor temporary file remains.
    app::CompressBackupFile(name, nullptr, [&checkpoints] {
      if (++checkpoints == 3) throw std::runtime_error("asked to stop");
    });
    ADD_FAILURE() << "the compression went on";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "asked to stop");
  }
  EXPECT_THAT(FolderEntries(scratch.Path()), ElementsAre("X.gbk"));
  EXPECT_TRUE(ReadFile(scratch.Path() / "X.gbk") == backup);
}

TEST(CompressedBackup, WorksWithoutACallbackOrAdapter) {
  testsupport::ScratchFolder scratch;
  const std::string original = RandomBytes(500'000, 13);
  WriteFile(scratch.Path() / "X.gbk", original);
  std::string name = (scratch.Path() / "X.gbk").string();
  // With a null adapter the compression still runs and sets name to X.fbkz.
  app::CompressBackupFile(name, nullptr);
  // name becomes X.fbk, written beside the untouched X.gbk.
  app::DecompressBackupFile(name, Silent());
  EXPECT_TRUE(ReadFile(name) == original);
  // Decompressing again replaces the X.fbk just made, this time with a null adapter.
  name = (scratch.Path() / "X.fbkz").string();
  app::DecompressBackupFile(name, nullptr);
  EXPECT_TRUE(ReadFile(name) == original);
}

}  // namespace

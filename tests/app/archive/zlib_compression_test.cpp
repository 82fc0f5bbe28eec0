// Compression on many threads into one zlib stream, and overlapped
// decompression, against the independent peers: Python's zlib module and
// pigz read what we write, and we read what they write.
#include "app/archive/zlib_compression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/archive/block_compressor.h"
#include "app/archive/compressed_backup.h"
#include "app/archive/file_stream.h"
#include "app/archive/zlib_decompression.h"
#include "tests/app/archive/archive_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using namespace archivetest;

// The samples sit on and around multiples of this block size, so a split among threads meets empty
// input, a lone byte, an exact block end and one byte past it.
constexpr size_t kBlock = app::kCompressionBlockSize;

struct Sample {
  const char* label;
  std::string bytes;
};

// Built once in one static order, since the parameterized tests address a sample by its index and
// name it by its label.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"Empty", ""},
      {"OneByte", "x"},
      {"OneBlock", RandomBytes(kBlock, 1)},
      {"OneBlockAndOneByte", RandomBytes(kBlock + 1, 2)},
      {"TwoBlocks", CompressibleBytes(2 * kBlock)},
      {"HundredRandomBlocks", RandomBytes(100 * kBlock, 3)},
      {"HundredZeroBlocks", std::string(100 * kBlock, '\0')},
      {"CompressibleAndRandomMixed", CompressibleBytes(37 * kBlock + 4321) + RandomBytes(5 * kBlock, 4)},
  };
  return samples;
}

// Compresses one file into another with the given thread count, closing the target before the
// caller reads it back.
void Compress(const fs::path& from, const fs::path& to, unsigned threads) {
  app::FileStream source = app::FileStream::OpenRead(from);
  app::FileStream target = app::FileStream::Create(to, source);
  app::CompressZlibStream(source, target, {}, threads);
  target.Close();
}

void Decompress(const fs::path& from, const fs::path& to) {
  app::FileStream source = app::FileStream::OpenRead(from);
  app::FileStream target = app::FileStream::Create(to, source);
  app::DecompressZlibStream(source, target, {});
  target.Close();
}

class CompressionOnThreads : public ::testing::TestWithParam<std::tuple<size_t, unsigned>> {
 protected:
  // The first parameter indexes Samples(), the second is the thread count.
  const Sample& sample() const { return Samples()[std::get<0>(GetParam())]; }
  unsigned threads() const { return std::get<1>(GetParam()); }
};

TEST_P(CompressionOnThreads, WritesOneStreamThatEveryPeerInflatesToTheInput) {
  testsupport::ScratchFolder scratch;
  const fs::path plain = scratch.Path() / "plain";
  const fs::path ours = scratch.Path() / "ours.zz";
  WriteFile(plain, sample().bytes);
  Compress(plain, ours, threads());
  const std::string stream = ReadFile(ours);
  // Every output, whatever the sample or thread count, must start with the same two-byte zlib
  // header.
  EXPECT_EQ(stream.substr(0, 2), "\x78\x9C");

  ASSERT_TRUE(PythonInflate(ours, scratch.Path() / "python.out"));
  EXPECT_TRUE(ReadFile(scratch.Path() / "python.out") == sample().bytes);
  // With -d -z, pigz inflates zlib rather than gzip; the paths sit inside single quotes, so a
  // scratch path holding one would break the command.
  ASSERT_TRUE(Shell("pigz -d -z -c '" + ours.string() + "' > '" + (scratch.Path() / "pigz.out").string() + "'"));
  EXPECT_TRUE(ReadFile(scratch.Path() / "pigz.out") == sample().bytes);
  Decompress(ours, scratch.Path() / "our.out");
  EXPECT_TRUE(ReadFile(scratch.Path() / "our.out") == sample().bytes);

  // Byte equality with one level-6 stream is asked only where no split can show: one thread, or
  // input under two blocks. OneBlockAndOneByte on 8 threads is compared; TwoBlocks on 2 threads is
  // not.
  if (threads() == 1 || sample().bytes.size() < 2 * kBlock) {
    ASSERT_TRUE(Python("open(sys.argv[2], 'wb').write(zlib.compress(open(sys.argv[1], 'rb').read(), 6))",
                       {plain, scratch.Path() / "single.zz"}));
    EXPECT_TRUE(stream == ReadFile(scratch.Path() / "single.zz")) << "what one zlib stream gives";
  }
}

// Range(0, 8) must match the number of samples; with four thread counts it makes 32 cases, named
// like OneBlock_on_3_threads.
INSTANTIATE_TEST_SUITE_P(Samples, CompressionOnThreads,
                         ::testing::Combine(::testing::Range<size_t>(0, 8), ::testing::Values(1u, 2u, 3u, 8u)),
                         [](const auto& info) {
                           return std::string(Samples()[std::get<0>(info.param)].label) + "_on_" +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

TEST(OverlappedDecompression, ReadsPigzAndSingleStreamsAlike) {
  testsupport::ScratchFolder scratch;
  const fs::path plain = scratch.Path() / "plain";
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.label);
    WriteFile(plain, sample.bytes);
    // Three writers: pigz on four threads with its own block size, pigz on one thread at level 9,
    // and Python's level-6 compress, which gets the file on standard input through the trailing
    // '<'.
    for (const char* peer : {"pigz -z -6 -p4 -b 64 -c", "pigz -z -9 -p1 -c",
                             "python3 -c \"import sys, zlib; "
                             "sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), 6))\" <"}) {
      SCOPED_TRACE(peer);
      const fs::path stream = scratch.Path() / "peer.zz";
      ASSERT_TRUE(Shell(std::string(peer) + " '" + plain.string() + "' > '" + stream.string() + "'"));
      Decompress(stream, scratch.Path() / "our.out");
      EXPECT_TRUE(ReadFile(scratch.Path() / "our.out") == sample.bytes);
    }
  }
}

// A stream cut inside its checksum is as incomplete as one cut anywhere
// else, although all of its data is there.
TEST(OverlappedDecompression, AStreamCutInsideItsChecksumFails) {
  testsupport::ScratchFolder scratch;
  const std::string original = CompressibleBytes(5 * kBlock + 77);
  WriteFile(scratch.Path() / "plain", original);
  Compress(scratch.Path() / "plain", scratch.Path() / "whole.zz", 4);
  const std::string stream = ReadFile(scratch.Path() / "whole.zz");
  // A zlib stream ends in a four-byte Adler-32 checksum, so cutting 1 to 4 bytes keeps every
  // deflate byte but loses part of that trailer.
  for (size_t cut = 1; cut <= 4; ++cut) {
    SCOPED_TRACE(cut);
    WriteFile(scratch.Path() / "cut.zz", stream.substr(0, stream.size() - cut));
    EXPECT_THROW(Decompress(scratch.Path() / "cut.zz", scratch.Path() / "out"), std::runtime_error);
  }
}

// Returns the routine's exception text, or "no error" so that a missing failure shows as a
// mismatch; the name is passed by value, so a routine that rewrites its argument leaves the
// caller's string alone.
std::string ErrorOf(void (*routine)(std::string&, std::unique_ptr<app::TStreamProgressAdapter>), std::string name) {
  try {
    routine(name, nullptr);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

// Writing fails on the calling thread (compression) or on the writer thread
// (decompression) while other threads work: the designed error arrives, no
// complete-looking file stays, and every thread is gone.
TEST(CompressionOnThreads, AFullDiskEndsWithTheWriteErrorAndNoThreadLeft) {
  testsupport::ScratchFolder scratch;
  testsupport::SmallDisk disk(scratch.Path(), "disk", 6 * 1024 * 1024);
  // Random bytes barely shrink under deflate, so about 4 MiB of output cannot fit on the 6 MiB
  // disk beside the 4 MiB input.
  const std::string backup = RandomBytes(4 * 1024 * 1024, 5);
  WriteFile(scratch.Path() / "X.gbk", backup);
  std::string compressed = (scratch.Path() / "X.gbk").string();
  // Run outside the small disk; "compressed" is copied below as a compressed backup, so this call
  // is relied on to leave the result's path in it.
  app::CompressBackupFile(compressed, nullptr);
  // Counted after threads have come and gone once: a sanitizer keeps one of its own.
  const size_t threadsBefore = ThreadCount();
  const std::string full = "\". No space left on device";

  WriteFile(disk.Path() / "X.gbk", backup);
  // The expected message names X.fbkz, the output that the routine derives from the input's name.
  EXPECT_EQ(ErrorOf(app::CompressBackupFile, (disk.Path() / "X.gbk").string()),
            "Cannot write file \"" + (disk.Path() / "X.fbkz").string() + full);
  EXPECT_EQ(ThreadCountSettledAt(threadsBefore), threadsBefore);
  // Only the input remains: the partly written X.fbkz is gone.
  EXPECT_THAT(FolderEntries(disk.Path()), ElementsAre("X.gbk"));

  fs::remove(disk.Path() / "X.gbk");
  fs::copy_file(compressed, disk.Path() / "Y.fbkz");
  // After the compressed copy of about 4 MiB and 1 MiB of filler, roughly 1 MiB stays free, too
  // little for the 4 MiB that decompression writes.
  WriteFile(disk.Path() / "filler", std::string(1024 * 1024, 'f'));
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, (disk.Path() / "Y.fbkz").string()),
            "Cannot write file \"" + (disk.Path() / "Y.fbk").string() + full);
  EXPECT_EQ(ThreadCountSettledAt(threadsBefore), threadsBefore);

  // Writes to /dev/full fail with no space left, so the output, a link to it, fails without
  // filling any disk.
  fs::create_symlink("/dev/full", scratch.Path() / "Z.fbk");
  fs::copy_file(compressed, scratch.Path() / "Z.fbkz");
  EXPECT_EQ(ErrorOf(app::DecompressBackupFile, (scratch.Path() / "Z.fbkz").string()),
            "Cannot write file \"" + (scratch.Path() / "Z.fbk").string() + full);
  EXPECT_EQ(ThreadCountSettledAt(threadsBefore), threadsBefore);
}

}  // namespace

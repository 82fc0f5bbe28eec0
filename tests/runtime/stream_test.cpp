// Streams over memory: reading and writing move the position, writes past
// the end fill the gap, copies between streams, and the errors of short
// reads and bad seeks.
#include <gtest/gtest.h>

#include <string>

#include "runtime/memory_stream.h"

namespace runtime {
namespace {

std::string Content(TMemoryStream& stream) {
  // Reads the bytes up to Size, not up to the current position.
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

TEST(MemoryStream, ReadsAndWritesMoveThePositionAndAWritePastTheEndFillsWithZeros) {
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  EXPECT_EQ(stream.Position(), 3);
  stream.Seek(2, TSeekOrigin::soCurrent);
  // The seek moved the position from 3 to 5; writing there fills bytes 3 and 4 with zeros and
  // grows the stream to 6.
  stream.WriteBuffer("z", 1);
  EXPECT_EQ(Content(stream), std::string("abc\0\0z", 6));
  stream.SetPosition(1);
  char buffer[8] = {};
  // Read returns only the 5 bytes left after position 1 rather than the 8 asked for, and does not
  // throw.
  EXPECT_EQ(stream.Read(buffer, 8), 5);
  EXPECT_EQ(stream.Position(), 6);
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soEnd), 5);
  // Seven back from the end of 6 would be -1, so the seek throws.
  EXPECT_THROW(stream.Seek(-7, TSeekOrigin::soEnd), EStreamError);
  stream.SetSize(2);
  EXPECT_EQ(Content(stream), "ab");
  // Shrinking leaves the position at 6, past the new end, so reading yields nothing.
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, AShortReadThroughReadBufferIsAnError) {
  TMemoryStream stream;
  stream.WriteBuffer("ab", 2);
  stream.SetPosition(0);
  char buffer[4];
  try {
    // Unlike Read, ReadBuffer throws when fewer bytes than asked for are available, here 2 of 3.
    stream.ReadBuffer(buffer, 3);
    ADD_FAILURE();
  } catch (const EStreamError& error) {
    EXPECT_STREQ(error.what(), "Stream read error");
  }
}

TEST(MemoryStream, CopiesTakeAPartFromThePositionOrTheWholeSource) {
  TMemoryStream source;
  std::string big(200000, 'x');
  big[199999] = 'y';
  source.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));

  TMemoryStream whole;
  // A count of 0 copies the whole source from its start, although the source position is at its
  // end after the write.
  EXPECT_EQ(whole.CopyFrom(source, 0), 200000);
  EXPECT_EQ(Content(whole), big);

  source.SetPosition(199998);
  TMemoryStream part;
  part.WriteBuffer(">", 1);
  // A count of 2 copies from the source position 199998, the bytes "xy", appended after the ">"
  // already written.
  EXPECT_EQ(part.CopyFrom(source, 2), 2);
  EXPECT_EQ(Content(part), ">xy");
  source.SetPosition(199999);
  // Only one byte is left after 199999, so copying two throws.
  EXPECT_THROW(part.CopyFrom(source, 2), EStreamError);

  TMemoryStream loaded;
  // The whole content is loaded although the position of part is at its end, and the new stream
  // starts at position 0.
  loaded.LoadFromStream(part);
  EXPECT_EQ(loaded.Position(), 0);
  TMemoryStream saved;
  saved.WriteBuffer("<", 1);
  loaded.SaveToStream(saved);
  // The whole content is written at the target's position, after its "<".
  EXPECT_EQ(Content(saved), "<>xy");
}

}  // namespace
}  // namespace runtime

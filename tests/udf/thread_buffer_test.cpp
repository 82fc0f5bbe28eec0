// Per-thread result buffers: their sizes, their separation between threads
// and their release at thread end and at unload.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <barrier>
#include <cstring>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "udf/thread_variables.h"
#include "udf/tovrik.h"

namespace tovrik {
namespace {

// Runs body on a thread of its own, which starts without a buffer.
template <typename Body>
void OnFreshThread(Body body) {
  // A new std::thread has no result buffer yet. Joining makes the checks finish before the next
  // case starts on another thread.
  std::thread(body).join();
}

// The cases fix the exact sizes. A text of 0 to 4095 characters gets 4096 bytes, 4096 gets 8192,
// and 10000 gets 12288. After an 8192-byte buffer, 4095 characters keep it, while 4094 shrink it
// to 4096.
TEST(CopyToThreadBuffer, GrowsAndShrinksInStepsOf4096Bytes) {
  const struct {
    std::vector<std::size_t> textLengths;
    std::vector<std::uint32_t> sizesAfterEach;
  } cases[] = {
      {{4095}, {4096}},
      {{4096}, {8192}},
      {{10000, 3}, {12288, 4096}},
      {{5000, 4095}, {8192, 8192}},
      {{5000, 4094}, {8192, 4096}},
      {{8191, 8192, 4096}, {8192, 12288, 8192}},
      {{0}, {4096}},
  };
  for (const auto& c : cases) {
    OnFreshThread([&] {
      for (std::size_t i = 0; i < c.textLengths.size(); ++i) {
        std::string text(c.textLengths[i], 'x');
        char* result = CopyToThreadBuffer(text.c_str());
        TThreadLocalVariables* variables = CurrentThreadVariables();
        EXPECT_EQ(variables->ResultBufferSize, c.sizesAfterEach[i])
            << "text " << i << " of " << c.textLengths[i] << " characters";
        // The returned pointer is the thread's buffer itself, not a copy elsewhere.
        EXPECT_EQ(result, variables->ResultBuffer.get());
        EXPECT_EQ(result, text);
      }
    });
  }
}

// FormatStr and IntToHex share one buffer per thread. The 10000-character result grows it to
// 12288, and the short hex shrinks it to 4096, so a result is good only until that thread's next
// call.
TEST(CopyToThreadBuffer, TextFunctionsAnswerFromTheThreadBuffer) {
  OnFreshThread([] {
    const char* result = FormatStr("%10000s", "x", nullptr, nullptr, nullptr, nullptr);
    TThreadLocalVariables* variables = CurrentThreadVariables();
    EXPECT_EQ(result, variables->ResultBuffer.get());
    EXPECT_EQ(variables->ResultBufferSize, 12288u);
    ISC_INT64 value = 255;
    const char* hex = IntToHex(&value);
    EXPECT_EQ(hex, variables->ResultBuffer.get());
    EXPECT_EQ(variables->ResultBufferSize, 4096u);
  });
}

// With a destination, the text is copied there and the destination is returned. A size of 3 copies
// two characters plus the NUL, a size of 1 leaves only the NUL, and a null source gives the empty
// text.
TEST(CopyToThreadBuffer, CopiesIntoAGivenDestination) {
  char dest[8] = "#######";
  EXPECT_EQ(CopyToThreadBuffer("abcdef", dest, 3), dest);
  EXPECT_EQ(std::string(dest), "abc####");
  EXPECT_EQ(CopyToThreadBuffer(dest, dest), dest);
  EXPECT_EQ(std::string(dest), "abc####");
  CopyToThreadBuffer("abc", dest, 1);
  EXPECT_EQ(std::string(dest), "");
  dest[0] = '#';
  CopyToThreadBuffer(nullptr, dest, 5);
  EXPECT_EQ(std::string(dest), "");
  dest[0] = '#';
  CopyToThreadBuffer(nullptr, dest);
  EXPECT_EQ(std::string(dest), "");
}

// Asking for UINT32_MAX throws std::bad_alloc and leaves a 4096-byte buffer behind. The next call
// on that thread still works.
TEST(CopyToThreadBuffer, RefusesASizeBeyondTheLargest32BitBuffer) {
  OnFreshThread([] {
    EXPECT_THROW(CopyToThreadBuffer("x", nullptr, UINT32_MAX), std::bad_alloc);
    EXPECT_EQ(CurrentThreadVariables()->ResultBufferSize, 4096u);
    EXPECT_STREQ(CopyToThreadBuffer(nullptr), "");
  });
}

// A text of more than 4 GiB that costs 2 MiB of memory: one 1 MiB block of
// "x" mapped again and again, then a block that ends in the NUL.
class HugeText {
 public:
  // 4097 blocks of 1 MiB make 4 GiB plus 1 MiB, so the text's length is above UINT32_MAX.
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kBlocks = 4097;

  HugeText() {
    int repeated = Block('x');
    int last = Block('x');
    char nul = '\0';
    pwrite(last, &nul, 1, kBlock - 1);
    // Reserving one inaccessible region first gives a single contiguous address range for the
    // blocks mapped over it. If this fails, text_ stays null and the test stops at its ASSERT.
    void* region = mmap(nullptr, kBlock * kBlocks, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region != MAP_FAILED) {
      text_ = static_cast<char*>(region);
      // Every block except the last maps the same memfd, so only two blocks of memory are ever
      // used. MAP_FIXED places each block exactly at its offset inside the reserved region.
      for (std::size_t i = 0; i < kBlocks; ++i)
        mmap(text_ + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED,
             i + 1 < kBlocks ? repeated : last, 0);
    }
    // The mappings keep the memfds' memory alive, so the descriptors can be closed right away.
    close(repeated);
    close(last);
  }
  ~HugeText() {
    if (text_) munmap(text_, kBlock * kBlocks);
  }
  HugeText(const HugeText&) = delete;
  HugeText& operator=(const HugeText&) = delete;
  const char* Text() const { return text_; }

 private:
  static int Block(char fill) {
    int fd = memfd_create("huge-text", 0);
    std::string block(kBlock, fill);
    pwrite(fd, block.data(), block.size(), 0);
    return fd;
  }
  char* text_ = nullptr;
};

// ReturnThreadText answers null for a length that does not fit 32 bits, and the buffer stays at
// its starting size.
TEST(ThreadBuffers, ATextTooLongForA32BitSizeAnswersSqlNull) {
  HugeText huge;
  ASSERT_NE(huge.Text(), nullptr);
  ASSERT_EQ(std::strlen(huge.Text()), HugeText::kBlock * HugeText::kBlocks - 1);
  OnFreshThread([&] {
    EXPECT_EQ(ReturnThreadText(huge.Text()), nullptr);
    EXPECT_EQ(CurrentThreadVariables()->ResultBufferSize, 4096u);
  });
}

// Thread t formats 0x1000 + t, so thread 3 expects "1003". The first barrier keeps all eight
// buffers alive and filled at the same time before any check.
TEST(ThreadBuffers, ThreadsCallingAtTheSameTimeKeepTheirOwnResults) {
  constexpr int kThreads = 8;
  std::barrier allCalled(kThreads);
  std::vector<const char*> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ISC_INT64 value = 0x1000 + t;
      results[t] = IntToHex(&value);
      allCalled.arrive_and_wait();  // every thread has its result now
      EXPECT_EQ(std::string(results[t]), std::to_string(1000 + t));
      allCalled.arrive_and_wait();  // nobody ends before all have looked
    });
  }
  for (auto& thread : threads) thread.join();
  // The addresses were recorded while all eight threads were alive, so distinct values show that
  // no two threads shared a buffer.
  for (int a = 0; a < kThreads; ++a)
    for (int b = a + 1; b < kThreads; ++b) EXPECT_NE(results[a], results[b]);
}

// LiveThreadVariables counts per-thread records. The first text call on a thread adds one, and the
// thread's end removes it.
TEST(ThreadBuffers, AnEndedThreadFreesItsBuffer) {
  const std::size_t before = LiveThreadVariables();
  OnFreshThread([&] {
    FormatStr("%10000s", "x", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LiveThreadVariables(), before + 1);
  });
  EXPECT_EQ(LiveThreadVariables(), before);
  // A new thread starts again at 4096 bytes, not at the 12288 bytes the earlier thread had grown
  // to.
  OnFreshThread([&] {
    FormatStr("%s", "x", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CurrentThreadVariables()->ResultBufferSize, 4096u);
  });
  EXPECT_EQ(LiveThreadVariables(), before);
}

// UnloadLibrary frees the records of every thread, including one that is still running, and gives
// up the thread-local slot. StartLibrary makes the text functions work again.
TEST(ThreadBuffers, UnloadFreesTheBuffersOfLiveThreadsAndLeavesNoSlot) {
  std::barrier step(2);
  std::thread other([&] {
    ISC_INT64 value = 1;
    IntToHex(&value);
    step.arrive_and_wait();  // has a buffer
    step.arrive_and_wait();  // the library was unloaded
  });
  step.arrive_and_wait();
  ISC_INT64 value = 2;
  IntToHex(&value);
  EXPECT_GE(LiveThreadVariables(), 2u);
  // The count drops to 0 here while the other thread is still alive, so unloading does not wait
  // for threads to end.
  UnloadLibrary();
  EXPECT_EQ(LiveThreadVariables(), 0u);
  // Without a slot every text function answers with the start-failure text.
  EXPECT_STREQ(IntToHex(&value), kStartFailureText);
  EXPECT_STREQ(FormatStr("%s", "x", nullptr, nullptr, nullptr, nullptr), kStartFailureText);
  step.arrive_and_wait();
  other.join();
  StartLibrary();
  EXPECT_STREQ(IntToHex(&value), "2");
  EXPECT_EQ(LiveThreadVariables(), 1u);
}

}  // namespace
}  // namespace tovrik

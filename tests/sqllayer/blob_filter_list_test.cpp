/*
 * Tests for a list of per-subtype encode and decode routine pairs. The list sorts itself on its
 * first lookup, then finds subtypes by search; when a subtype is absent, it reports the index
 * where that subtype would go. RegisterFilter keeps the order and replaces a repeated subtype.
 * ApplyFilter picks a routine by subtype and direction and runs it on a heap block and its size,
 * which it may replace. Lookups are also checked from eight threads at once.
 */
#include "sqllayer/blob/blob_filter_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace sqllayer {
namespace {

// Routines that leave a trace: upper-case in place, lower-case in place, and
// one that replaces the block by a longer one.
void Upper(dbclient::HeapBlock& buffer, int32_t& size) {
  for (int32_t i = 0; i < size; ++i) buffer[i] = static_cast<char>(std::toupper(buffer[i]));
}
void Lower(dbclient::HeapBlock& buffer, int32_t& size) {
  for (int32_t i = 0; i < size; ++i) buffer[i] = static_cast<char>(std::tolower(buffer[i]));
}
void Double(dbclient::HeapBlock& buffer, int32_t& size) {
  // Double replaces the block itself: "ab" of size 2 becomes "abab" of size 4. The buffer and size
  // must therefore come back through their references.
  dbclient::HeapBlock twice(static_cast<char*>(std::malloc(2 * static_cast<std::size_t>(size))));
  std::memcpy(twice.get(), buffer.get(), static_cast<std::size_t>(size));
  std::memcpy(twice.get() + size, buffer.get(), static_cast<std::size_t>(size));
  buffer = std::move(twice);
  size *= 2;
}

dbclient::HeapBlock Body(const std::string& text) {
  dbclient::HeapBlock block(static_cast<char*>(std::malloc(text.size())));
  std::memcpy(block.get(), text.data(), text.size());
  return block;
}

std::string Text(const dbclient::HeapBlock& block, int32_t size) {
  return std::string(block.get(), static_cast<std::size_t>(size));
}

std::vector<int32_t> SubTypes(const TBlobFilterList& list) {
  std::vector<int32_t> result;
  for (const BlobFilterEntry& entry : list.Filters()) result.push_back(entry.SubType);
  return result;
}

// -4 is absent and would go between -5 and -3, giving index 1. -9 would go first (index 0), and 0
// would go past the end (index 3).
TEST(BlobFilterListTest, FirstLookupSortsAndSearches) {
  TBlobFilterList list({{-5, Upper, Lower}, {-1, Upper, Lower}, {-3, Upper, Lower}});
  EXPECT_FALSE(list.Sorted());
  int32_t index = -1;
  EXPECT_FALSE(list.FindFilter(-4, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(SubTypes(list), (std::vector<int32_t>{-5, -3, -1}));
  EXPECT_TRUE(list.FindFilter(-3, index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.FindFilter(-9, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.FindFilter(0, index));
  EXPECT_EQ(index, 3);
}

// After sorting, -7 is first and the three -2 entries follow; the lookup reports index 1, the
// first of them.
TEST(BlobFilterListTest, SeveralEntriesOfOneSubtypeGiveTheFirst) {
  TBlobFilterList list({{-2, Upper, Upper}, {-7, Lower, Lower}, {-2, Double, Double}, {-2, Lower, Lower}});
  int32_t index = -1;
  ASSERT_TRUE(list.FindFilter(-2, index));
  EXPECT_EQ(index, 1);
}

// On an empty list a lookup gives index 0, and no routine is found.
TEST(BlobFilterListTest, EmptyListFindsNothing) {
  TBlobFilterList list;
  int32_t index = -1;
  EXPECT_FALSE(list.FindFilter(-1, index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.GetFilterRoutine(-1, true), nullptr);
}

// INT32_MIN and INT32_MAX are sorted side by side, though their difference does not fit int32_t;
// they land at 0 and 2.
TEST(BlobFilterListTest, ExtremeSubtypesSortWithoutOverflow) {
  TBlobFilterList list({{INT32_MAX, Upper, Upper}, {INT32_MIN, Lower, Lower}, {0, Double, Double}});
  int32_t index = -1;
  EXPECT_TRUE(list.FindFilter(INT32_MIN, index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(list.FindFilter(INT32_MAX, index));
  EXPECT_EQ(index, 2);
}

TEST(BlobFilterListTest, RegistrationKeepsOrderAndReplacesASubtype) {
  TBlobFilterList list;
  list.RegisterFilter(-5, Upper, Lower);
  list.RegisterFilter(-1, Upper, Lower);
  list.RegisterFilter(-3, Upper, Lower);
  // Registering -1 again replaces its encode routine, and the list keeps three sorted entries.
  list.RegisterFilter(-1, Double, Lower);
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(SubTypes(list), (std::vector<int32_t>{-5, -3, -1}));
  EXPECT_EQ(list.GetFilterRoutine(-1, true), &Double);
  EXPECT_EQ(list.GetFilterRoutine(-1, false), &Lower);
  EXPECT_EQ(list.GetFilterRoutine(-2, true), nullptr);
}

struct ApplyCase {
  int32_t sub_type;
  bool encode;
  std::string body;
  std::string result;
};

class ApplyFilterTest : public ::testing::TestWithParam<ApplyCase> {};

// The list holds negative and non-negative subtypes. Only -2 and -9 change a body; the
// unregistered -3, the registered 1 and 0, and an empty body all come back unchanged.
TEST_P(ApplyFilterTest, FiltersOnlyNegativeSubtypesWithABody) {
  TBlobFilterList list;
  list.RegisterFilter(-2, Upper, Lower);
  list.RegisterFilter(-9, Double, Lower);
  list.RegisterFilter(1, Upper, Upper);
  list.RegisterFilter(0, Upper, Upper);
  const ApplyCase& c = GetParam();
  dbclient::HeapBlock buffer = Body(c.body);
  auto size = static_cast<int32_t>(c.body.size());
  list.ApplyFilter(buffer, size, c.sub_type, c.encode);
  EXPECT_EQ(Text(buffer, size), c.result);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ApplyFilterTest,
                         ::testing::Values(ApplyCase{-2, true, "MiXed", "MIXED"},
                                           ApplyCase{-2, false, "MiXed", "mixed"},
                                           ApplyCase{-9, true, "ab", "abab"},
                                           ApplyCase{-3, true, "MiXed", "MiXed"},
                                           ApplyCase{1, true, "text", "text"},
                                           ApplyCase{0, true, "text", "text"},
                                           ApplyCase{-9, true, "", ""}));

// With no block, the routine is not run, so the size and the null pointer stay as they were.
TEST(ApplyFilterTest, NoBufferIsNeverFiltered) {
  TBlobFilterList list;
  list.RegisterFilter(-9, Double, Double);
  dbclient::HeapBlock none;
  int32_t size = 5;
  list.ApplyFilter(none, size, -9, true);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(none, nullptr);
}

TEST(BlobFilterListTest, LookupsFromEightThreadsAgree) {
  TBlobFilterList list;
  // Subtypes -1, -4, ..., -400 are registered, which is 134 entries, all with Upper for encoding.
  for (int32_t sub_type = -1; sub_type >= -400; sub_type -= 3) list.RegisterFilter(sub_type, Upper, Lower);
  std::vector<std::vector<char>> answers(8);
  std::vector<std::thread> threads;
  for (auto& answer : answers) {
    threads.emplace_back([&list, &answer] {
      for (int round = 0; round < 50; ++round) {
        for (int32_t sub_type = 0; sub_type >= -402; --sub_type) {
          int32_t index = -1;
          const bool found = list.FindFilter(sub_type, index);
          if (round == 0) answer.push_back(static_cast<char>(found));
          // A subtype is found exactly when -sub_type % 3 == 1. Any wrong answer, or a wrong
          // routine, adds '!'.
          if (found != ((-sub_type) % 3 == 1) || (found && list.GetFilterRoutine(sub_type, true) != &Upper)) {
            answer.push_back('!');
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Round 0's found-or-not pattern must be the same in every thread.
  for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
  EXPECT_EQ(std::count(answers[0].begin(), answers[0].end(), '!'), 0);
}

}  // namespace
}  // namespace sqllayer

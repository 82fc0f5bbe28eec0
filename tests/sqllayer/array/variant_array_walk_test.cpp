// The variant-array helpers: creation, element access, the walk order and
// its per-thread index.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/variant_error.h"
#include "sqllayer/array/variant_array_walk.h"

namespace sqllayer {
namespace {

using runtime::Variant;

// Builds an array of variants with one dimension per bounds entry.
Variant Make(std::vector<TArrayBounds> bounds) {
  Variant array;
  CreateVariantArray(bounds, runtime::varVariant, static_cast<int>(bounds.size()), array);
  return array;
}

// Records each visited index as "(i,j,...)", reading index slots 0 through highest, the last
// dimension's position.
std::string Visits(const Variant& array) {
  std::string order;
  ForEachArrayElement(array, [&](const Variant&, TArrayIndex& index, int highest, bool&) {
    order += "(";
    for (int k = 0; k <= highest; ++k) order += (k > 0 ? "," : "") + std::to_string(index[static_cast<std::size_t>(k)]);
    order += ")";
  });
  return order;
}

TEST(VariantArrayWalk, TheLastDimensionVariesFastest) {
  EXPECT_EQ(Visits(Make({{1, 2}, {0, 1}})), "(1,0)(1,1)(2,0)(2,1)");
  // Bounds may be negative, and a dimension of a single element still counts.
  EXPECT_EQ(Visits(Make({{-1, 1}})), "(-1)(0)(1)");
  EXPECT_EQ(Visits(Make({{0, 0}, {0, 0}, {5, 6}})), "(0,0,5)(0,0,6)");
  // A value that is no array is not walked, and the walk gives false.
  EXPECT_FALSE(ForEachArrayElement(Variant(3), [](const Variant&, TArrayIndex&, int, bool&) {}));

  Variant array = Make({{1, 3}});
  // ResetArrayIndex sets ArrayIndex to each dimension's lower bound and leaves unused slots, such
  // as slot 16, at 0.
  ResetArrayIndex(array);
  EXPECT_EQ(ArrayIndex[0], 1);
  EXPECT_EQ(ArrayIndex[16], 0);
  // NextArrayIndex advances 1 to 2 and 2 to 3; at the end it returns false and wraps back to the
  // lower bound 1.
  EXPECT_TRUE(NextArrayIndex(array));
  EXPECT_TRUE(NextArrayIndex(array));
  EXPECT_FALSE(NextArrayIndex(array));
  EXPECT_EQ(ArrayIndex[0], 1);
}

TEST(VariantArrayWalk, UpdatesStoreTheNewValueUntilTheRoutineStops) {
  Variant array = Make({{1, 4}});
  int seen = 0;
  // Clearing go at index 3 stops the walk before a new value is stored for index 3. Only elements
  // 1 and 2 get 10 and 20, element 3 stays Empty, and the stopped walk returns false.
  EXPECT_FALSE(UpdateEachArrayElement(array, [&](const Variant&, TArrayIndex& index, Variant& new_value, bool& go) {
    ++seen;
    if (index[0] == 3) {
      go = false;
      return;
    }
    new_value = Variant(index[0] * 10);
  }));
  EXPECT_EQ(seen, 3);
  const int32_t one = 1, two = 2, three = 3;
  EXPECT_EQ(GetArrayElement(array, {&two, 1}).ToInt32(), 20);
  EXPECT_TRUE(GetArrayElement(array, {&three, 1}).IsEmpty());
  // 8-bit text goes into an array of variants as wide text.
  PutArrayElement(array, Variant("abc"), {&one, 1});
  EXPECT_EQ(GetArrayElement(array, {&one, 1}).VarType(), runtime::varOleStr);
  EXPECT_EQ(GetArrayElement(array, {&one, 1}).ToString(), "abc");
  // ArrayStorageOf reads through a reference to the same storage and gives nullptr for a scalar.
  Variant by_reference = Variant::ByRef(runtime::varArray | runtime::varVariant, ArrayStorageOf(array));
  EXPECT_EQ(ArrayStorageOf(by_reference), ArrayStorageOf(array));
  EXPECT_EQ(ArrayStorageOf(Variant(1)), nullptr);
}

TEST(VariantArrayWalk, ErrorsCarryTheirTexts) {
  auto text_of = [](auto action) {
    try {
      action();
    } catch (const runtime::EVariantError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  const int32_t index = 1;
  const int32_t two[] = {1, 1};
  Variant array = Make({{1, 2}});
  Variant scalar(5);
  EXPECT_EQ(text_of([&] { GetArrayElement(scalar, {&index, 1}); }), "Variant is not an array.");
  EXPECT_EQ(text_of([&] { UpdateEachArrayElement(scalar, [](const Variant&, TArrayIndex&, Variant&, bool&) {}); }),
            "Variant is not an array.");
  EXPECT_EQ(text_of([&] { GetArrayElement(array, two); }), "Variant array index out of bounds.");
  const int32_t outside = 3;
  EXPECT_EQ(text_of([&] { PutArrayElement(array, Variant(1), {&outside, 1}); }),
            "Variant array index out of bounds.");
  // Seventeen dimensions, or a count of 0, can't be created, and kept keeps its value 7 when
  // creation fails.
  std::vector<TArrayBounds> seventeen(17, TArrayBounds{0, 0});
  Variant kept(7);
  EXPECT_EQ(text_of([&] { CreateVariantArray(seventeen, runtime::varVariant, 17, kept); }),
            "Unable to create variant array.");
  EXPECT_EQ(text_of([&] { CreateVariantArray(seventeen, runtime::varVariant, 0, kept); }),
            "Unable to create variant array.");
  EXPECT_EQ(kept.ToInt32(), 7);
}

TEST(VariantArrayWalk, EachThreadWalksWithItsOwnIndex) {
  std::vector<std::string> orders(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&orders, t] {
      // Thread t walks index[0] from t to t+49, each with 100 second indices, so the sum is 100 ×
      // (50t + 1225): 122500 for thread 0 and 127500 for thread 1. Each round gives the same sum
      // only if neither thread disturbs the other's index.
      Variant array = Make({{t, t + 49}, {0, 99}});
      for (int round = 0; round < 20; ++round) {
        int64_t sum = 0;
        ForEachArrayElement(array, [&](const Variant&, TArrayIndex& index, int, bool&) { sum += index[0]; });
        orders[static_cast<std::size_t>(t)] += std::to_string(sum) + " ";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t) {
    const int64_t expected = 100 * (50 * t + 49 * 50 / 2);
    std::string all;
    for (int round = 0; round < 20; ++round) all += std::to_string(expected) + " ";
    EXPECT_EQ(orders[static_cast<std::size_t>(t)], all);
  }
}

}  // namespace
}  // namespace sqllayer

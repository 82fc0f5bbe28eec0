// Safe arrays: dimensions and bounds, element access by index lists, plain
// elements in one flat block, variant elements changed in place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/safe_array.h"
#include "runtime/variant_error.h"

namespace runtime {
namespace {

// Returns the message thrown while constructing, or an empty text when construction succeeds.
std::string CreationError(TVarType type, std::vector<SafeArrayBound> bounds) {
  try {
    SafeArray array(type, std::move(bounds));
  } catch (const EVariantError& error) {
    return error.what();
  }
  return "";
}

TEST(SafeArrayShape, OneToSixteenDimensionsOfSupportedKinds) {
  // Sixteen dimensions are accepted and seventeen or none are refused; string elements, a 65536 by
  // 65536 array of doubles and a range running past INT32_MAX are refused too.
  EXPECT_EQ(CreationError(varVariant, std::vector<SafeArrayBound>(16, {0, 1})), "");
  EXPECT_EQ(CreationError(varVariant, std::vector<SafeArrayBound>(17, {0, 1})), kVarArrayCreate);
  EXPECT_EQ(CreationError(varVariant, {}), kVarArrayCreate);
  EXPECT_EQ(CreationError(varString, {{0, 1}}), kVarArrayCreate);
  EXPECT_EQ(CreationError(varDouble, {{0, 65536}, {0, 65536}}), kVarArrayCreate);
  EXPECT_EQ(CreationError(varInteger, {{INT32_MAX, 2}}), kVarArrayCreate);

  // Each bound is a low index and an element count: {-2, 5} covers -2 to 2 and {10, 3} covers 10
  // to 12, which gives 5 × 3 = 15 elements of 2 bytes.
  SafeArray array(varSmallint, {{-2, 5}, {10, 3}});
  EXPECT_EQ(array.DimensionCount(), 2);
  EXPECT_EQ(array.LowBound(1), -2);
  EXPECT_EQ(array.HighBound(1), 2);
  EXPECT_EQ(array.LowBound(2), 10);
  EXPECT_EQ(array.HighBound(2), 12);
  EXPECT_EQ(array.ElementCount(), 15u);
  EXPECT_EQ(array.ElementSize(), 2u);
  // Dimensions are numbered from 1, so 3 is past the two that exist.
  EXPECT_THROW(array.LowBound(3), EVariantError);
}

TEST(SafeArrayElements, IndicesOutsideTheirDimensionOrOfTheWrongCountAreRefused) {
  SafeArray array(varVariant, {{1, 2}, {0, 2}});
  // With indexes 1 to 2 and 0 to 1, the first four lists each step outside one dimension, and the
  // last two have the wrong number of indexes; reading and writing refuse all of them.
  const std::vector<std::vector<int32_t>> refused = {{0, 0}, {3, 0}, {1, 2}, {1, -1}, {1}, {1, 0, 0}};
  for (const auto& indices : refused) {
    try {
      array.GetElement(indices);
      ADD_FAILURE() << indices.size();
    } catch (const EVariantError& error) {
      EXPECT_STREQ(error.what(), kVarArrayBounds);
    }
    EXPECT_THROW(array.PutElement(indices, Variant(1)), EVariantError);
  }
}

TEST(SafeArrayElements, PlainElementsLieFlatWithTheLastDimensionFastestAndTakeTheirKind) {
  SafeArray array(varByte, {{1, 2}, {0, 2}});
  int value = 1;
  for (int32_t i = 1; i <= 2; ++i)
    for (int32_t j = 0; j <= 1; ++j) {
      const int32_t at[] = {i, j};
      // Double values are converted to the byte element kind as they are stored.
      array.PutElement(at, Variant(value++ * 1.0));
    }
  std::vector<uint8_t> bytes(array.Data().size());
  std::memcpy(bytes.data(), array.Data().data(), bytes.size());
  // The last dimension varies fastest: (1,0), (1,1), (2,0), (2,1) land at offsets 0 to 3.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
  const int32_t last[] = {2, 1};
  Variant element = array.GetElement(last);
  EXPECT_EQ(element.VarType(), varByte);
  EXPECT_EQ(element.ToInt32(), 4);
  // A reference to a variant element exists only in an array of variants.
  EXPECT_THROW(array.VariantAt(last), EVariantError);
}

TEST(SafeArrayElements, VariantElementsKeepTheirOwnKindsAndChangeInPlace) {
  SafeArray array(varVariant, {{0, 3}});
  const int32_t first[] = {0};
  const int32_t second[] = {1};
  array.PutElement(first, Variant("text"));
  // VariantAt returns a reference, so assigning to it changes the element in place.
  array.VariantAt(second) = Variant(2.5);
  EXPECT_EQ(array.GetElement(first).VarType(), varString);
  EXPECT_EQ(array.GetElement(second).ToDouble(), 2.5);
  const int32_t third[] = {2};
  // An element never written reads as an empty variant.
  EXPECT_TRUE(array.GetElement(third).IsEmpty());
  // Variant elements are not kept in the flat block, so it is empty and the element size is 0.
  EXPECT_TRUE(array.Data().empty());
  EXPECT_EQ(array.ElementSize(), 0u);
}

}  // namespace
}  // namespace runtime

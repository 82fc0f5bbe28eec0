// Component chores: the dotted name, the loading test along the owners,
// waking a parked worker, time stamps without a date and variant arrays
// written to a stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "dbclient/owner_chain.h"
#include "dbclient/signal_worker.h"
#include "dbclient/values/time_stamp_safe.h"
#include "dbclient/values/variant_array_stream.h"
#include "runtime/convert_error.h"
#include "runtime/safe_array.h"

namespace dbclient {
namespace {

TEST(OwnerChain, TheDottedNameSkipsNamelessLevelsAndLoadingShowsAlongTheOwners) {
  runtime::TComponent unnamed;
  auto& module = runtime::MakeOwned<runtime::TComponent>(unnamed);
  module.SetName("DataModule1");
  auto& query = runtime::MakeOwned<runtime::TComponent>(module);
  query.SetName("Query1");
  EXPECT_EQ(FullComponentName(&query), "DataModule1.Query1");
  EXPECT_EQ(FullComponentName(&unnamed), "");
  EXPECT_EQ(FullComponentName(nullptr), "");

  EXPECT_FALSE(IsLoadingInOwnerChain(&query));
  unnamed.BeginLoading();
  EXPECT_TRUE(IsLoadingInOwnerChain(&query));
  EXPECT_FALSE(IsLoadingInOwnerChain(nullptr));
  unnamed.Loaded();
  EXPECT_FALSE(IsLoadingInOwnerChain(&query));
}

TEST(SignalWorker, TheEventIsSetAndAParkedWorkerResumed) {
  runtime::TWorkerHolder idle;
  SignalWorkerThread(idle);
  EXPECT_TRUE(idle.EventIsSet());

  bool went_on = false;
  {
    runtime::TWorkerHolder holder;
    holder.StartThread([&](runtime::TWorkerHolder& self) {
      self.Suspend();
      went_on = true;
    });
    while (!holder.Suspended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SignalWorkerThread(holder);
    EXPECT_TRUE(holder.EventIsSet());
  }
  EXPECT_TRUE(went_on);
}

TEST(TimeStampSafe, ATimeWithoutADateIsConvertedFromDayOneLessADay) {
  EXPECT_EQ(TimeStampToDateTimeSafe({43200000, 0}), -693593.5 - 1);
  EXPECT_EQ(TimeStampToDateTimeSafe({43200000, 693595}), 1.5);
  EXPECT_THROW(TimeStampToDateTimeSafe({-1, 0}), runtime::EConvertError);
}

TEST(VariantArrayStream, TheFirstDimensionsPlainDataFillsTheStream) {
  runtime::SafeArray bytes(runtime::varByte, {{1, 4}});
  for (int32_t i = 1; i <= 4; ++i) {
    const int32_t at[] = {i};
    bytes.PutElement(at, runtime::Variant(static_cast<uint8_t>('a' + i)));
  }
  runtime::TMemoryStream stream;
  stream.WriteBuffer("old content", 11);
  EXPECT_EQ(VariantArrayToStream(runtime::Variant(bytes), &stream), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 4), "bcde");
  EXPECT_EQ(stream.Size(), 4);

  runtime::SafeArray shorts(runtime::varSmallint, {{0, 3}});
  EXPECT_EQ(VariantArrayToStream(runtime::Variant(shorts), &stream), 6);

  EXPECT_EQ(VariantArrayToStream(runtime::Variant(1), &stream), 0);
  EXPECT_EQ(VariantArrayToStream(runtime::Variant(bytes), nullptr), 0);
  EXPECT_EQ(VariantArrayToStream(runtime::Variant(runtime::SafeArray(runtime::varByte, {{0, 0}})), &stream), 0);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(VariantArrayToStream(runtime::Variant(runtime::SafeArray(runtime::varVariant, {{0, 2}})), &stream), 0);
  EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
}  // namespace dbclient

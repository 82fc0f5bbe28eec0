// blob_array_bench: blob and array access of the SQL layer beside plain calls
// of the client library through the same binding, each pair timed in the
// same run against the local server of scripts/firebird. Prints the times
// and the speed ratio layer / plain (plain time over layer time; min and
// median over the repetitions) beside its goal:
//
//   TVdBlobStream load of a 64 MiB    vs  isc_get_segment of 65535 bytes a
//   binary blob                            request into a preallocated buffer  (>= 0.9)
//   ReadSlice of INTEGER[1:100,1:1000] vs  isc_array_get_slice and a loop
//                                          filling the same kind of SafeArray  (>= 0.5)
//   WriteSliceFromValue of it          vs  a loop reading the SafeArray into a
//                                          buffer and isc_array_put_slice      (>= 0.5)
//
// The 100,000 elements lie in two dimensions: the client library's array
// descriptor holds 16-bit bounds, so no single dimension reaches 100,000.
//
// Usage: blob_array_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbclient/status_vector.h"
#include "runtime/safe_array.h"
#include "sqllayer/array/vd_array.h"
#include "sqllayer/blob/blob_stream.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/sql_test_session.h"

namespace {

// 64 << 20 is 67,108,864 bytes.
constexpr std::size_t kBlobSize = 64u << 20;
constexpr int32_t kRows = 100;
constexpr int32_t kColumns = 1000;
// That is 100,000 elements, or 400,000 bytes as 4-byte integers.
constexpr int32_t kElements = kRows * kColumns;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts a copy. With an odd count it takes the middle value, so 5 repetitions give index 2; with
// an even count it averages the two middle values. It is never called on an empty vector, since
// repetitions is at least 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "blob_array_bench: %s\n", what);
    std::exit(1);
  }
}

struct Pair {
  const char* name;
  // The lowest median ratio, plain over layer, that counts as met.
  double goal;
  std::function<void()> layer;
  std::function<void()> plain;
};

}  // namespace

int main(int argc, char** argv) {
  // A count that is not a number, or is below 1, becomes 1, because atoi yields 0 for it.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  testsupport::ScratchFolder folder;
  sqltest::SqlTestSession session(sqltest::CreateDatabase(folder.Path() / "bench.fdb"), "NONE");
  sqllayer::TVdSqlDatabase& database = session.Database();
  sqllayer::TVdSqlTransaction& transaction = session.Transaction();
  dbclient::IClientLibrary& library = database.GetClientLibrary();
  // The array column's bounds match kRows and kColumns.
  session.ExecuteImmediate("CREATE TABLE T (ID INTEGER, B BLOB SUB_TYPE BINARY, A INTEGER[1:100, 1:1000])");
  session.Commit();

  std::string body(kBlobSize, '\0');
  // The bytes vary along the body, so reading the single offset 12345 back can tell one body from
  // another; the cast keeps the low 8 bits.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) >> 3);
  session.ExecuteImmediate("INSERT INTO T (ID, B) VALUES (1, ?)", {session.CreateBlob(body)});
  std::string ints(static_cast<std::size_t>(kElements) * 4, '\0');
  // Each element holds its own index in host byte order, so the last element is 99,999.
  for (int32_t i = 0; i < kElements; ++i) std::memcpy(ints.data() + 4 * i, &i, 4);
  session.ExecuteImmediate("UPDATE T SET A = ? WHERE ID = 1", {session.PutArraySlice("T", "A", ints)});
  session.Commit();
  ISC_QUAD blob_id = session.QueryId("SELECT B FROM T");
  ISC_QUAD array_id = session.QueryId("SELECT A FROM T");

  // The descriptor is taken once from the layer and reused by the plain side, so both sides read
  // the same layout.
  sqllayer::TVdArray array(library, nullptr, database.DBHandleAddress(), transaction.TRHandleAddress(), "T", "A");
  const ISC_ARRAY_DESC descriptor = array.ArrayDescriptor();
  std::vector<char> raw(kBlobSize);
  // Read once before the timing, this value is the source of both write sides.
  runtime::Variant value = array.ReadSlice(&array_id, database.DBHandleAddress(), transaction.TRHandleAddress());

  const Pair pairs[] = {
      {"blob 64 MiB", 0.9,
       [&] {
         sqllayer::TVdBlobStream stream;
         stream.SetDatabase(&database);
         stream.SetTransaction(&transaction);
         stream.SetBlobID(blob_id);
         Check(stream.Size() == static_cast<int64_t>(kBlobSize) && stream.Body()[12345] == body[12345],
               "the stream read another body");
       },
       [&] {
         isc_blob_handle blob = 0;
         ISC_QUAD id = blob_id;
         Check(library.isc_open_blob2(dbclient::CurrentStatusVector(), database.DBHandleAddress(),
                                      transaction.TRHandleAddress(), &blob, &id, 0, nullptr) == 0,
               "open failed");
         std::size_t total = 0;
         for (;;) {
           unsigned short length = 0;
           // The request is capped at 65535 because the length is an unsigned short, and also at
           // the room left in raw. For example, once 1,024 segments of 65,535 bytes are in, 1,024
           // bytes remain and that is what it asks for.
           const auto ask = static_cast<unsigned short>(std::min<std::size_t>(65535, raw.size() - total));
           const ISC_STATUS status =
               library.isc_get_segment(dbclient::CurrentStatusVector(), &blob, &length, ask, raw.data() + total);
           total += length;
           // isc_segment means a partial segment was returned and reading goes on. Any other
           // nonzero status, the end of the blob or an error, ends the loop.
           if (status != 0 && status != isc_segment) break;
         }
         library.isc_close_blob(dbclient::CurrentStatusVector(), &blob);
         // Comparing the total with kBlobSize catches a loop that stopped early.
         Check(total == kBlobSize && raw[12345] == body[12345], "the plain loop read another body");
       }},
      {"ReadSlice 100x1000", 0.5,
       [&] {
         runtime::Variant read =
             array.ReadSlice(&array_id, database.DBHandleAddress(), transaction.TRHandleAddress());
         const int32_t last[] = {kRows, kColumns};
         // Element [100, 1000] holds 99,999 when elements are laid out row by row, as the plain
         // side maps them.
         Check(read.ArrayValue()->GetElement(last).ToInt32() == kElements - 1, "wrong slice");
       },
       [&] {
         std::vector<char> buffer(static_cast<std::size_t>(kElements) * 4 + 1);
         // The byte count of the slice, passed in and out by pointer.
         ISC_LONG length = kElements * 4;
         // The descriptor and the id are copied because the calls take non-const pointers.
         ISC_ARRAY_DESC desc = descriptor;
         ISC_QUAD id = array_id;
         Check(library.isc_array_get_slice(dbclient::CurrentStatusVector(), database.DBHandleAddress(),
                                           transaction.TRHandleAddress(), &id, &desc, buffer.data(), &length) == 0,
               "get_slice failed");
         runtime::SafeArray result(runtime::varVariant, {{1, kRows}, {1, kColumns}});
         for (int32_t i = 0; i < kElements; ++i) {
           int32_t element;
           std::memcpy(&element, buffer.data() + 4 * i, 4);
           // Maps the flat index to 1-based bounds; for example, i = 1234 becomes row 2, column
           // 235.
           const int32_t index[] = {i / kColumns + 1, i % kColumns + 1};
           result.VariantAt(index) = runtime::Variant(element);
         }
         const int32_t last[] = {kRows, kColumns};
         Check(result.GetElement(last).ToInt32() == kElements - 1, "wrong plain slice");
       }},
      {"WriteSliceFromValue 100x1000", 0.5,
       [&] {
         // A zeroed id makes each call write a new array. The rollback at the end of each
         // repetition undoes what it wrote.
         ISC_QUAD id{};
         array.WriteSliceFromValue(value, &id, database.DBHandleAddress(), transaction.TRHandleAddress());
       },
       [&] {
         std::vector<char> buffer(static_cast<std::size_t>(kElements) * 4 + 1);
         runtime::SafeArray& source = *value.ArrayValue();
         for (int32_t i = 0; i < kElements; ++i) {
           const int32_t index[] = {i / kColumns + 1, i % kColumns + 1};
           const int32_t element = source.VariantAt(index).ToInt32();
           std::memcpy(buffer.data() + 4 * i, &element, 4);
         }
         ISC_LONG length = kElements * 4;
         ISC_ARRAY_DESC desc = descriptor;
         ISC_QUAD id{};
         Check(library.isc_array_put_slice(dbclient::CurrentStatusVector(), database.DBHandleAddress(),
                                           transaction.TRHandleAddress(), &id, &desc, buffer.data(), &length) == 0,
               "put_slice failed");
       }},
  };

  std::printf("%-28s %10s %10s %8s %8s %6s\n", "comparison", "layer s", "plain s", "min", "median", "goal");
  bool all_met = true;
  for (const Pair& pair : pairs) {
    std::vector<double> ratios, layer_times, plain_times;
    pair.layer();  // warm the server's cache and both code paths
    pair.plain();
    for (int r = 0; r < repetitions; ++r) {
      // Turns alternate, so that neither side always runs in the other's wake.
      double plain = 0, layer = 0;
      // Even repetitions time the plain side first.
      if (r % 2 == 0) {
        plain = Seconds(pair.plain);
        layer = Seconds(pair.layer);
      } else {
        layer = Seconds(pair.layer);
        plain = Seconds(pair.plain);
      }
      plain_times.push_back(plain);
      layer_times.push_back(layer);
      // Above 1 means the layer was faster; for example, plain 0.8 s beside layer 1.0 s gives 0.8,
      // which misses the blob goal of 0.9.
      ratios.push_back(plain / layer);
      session.Rollback();
    }
    const double min_ratio = *std::min_element(ratios.begin(), ratios.end());
    const double median_ratio = Median(ratios);
    // The goal is judged by the median ratio only; the minimum is just printed.
    all_met = all_met && median_ratio >= pair.goal;
    std::printf("%-28s %10.4f %10.4f %8.2f %8.2f %6.2f %s\n", pair.name, Median(layer_times), Median(plain_times),
                min_ratio, median_ratio, pair.goal, median_ratio >= pair.goal ? "met" : "MISSED");
  }
  // Exit code 2 means a goal was missed, apart from the exit code 1 that Check uses for a wrong
  // result.
  return all_met ? 0 : 2;
}

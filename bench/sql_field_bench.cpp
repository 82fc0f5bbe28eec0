// sql_field_bench: reading rows held in memory through the layer's fields,
// beside the number and text helpers called directly on the same stored
// values.
//
//   bcd text     TFIBBCDField.AsString on NUMERIC(18,4) values vs
//                ScaledInt64ToText on the same integers: helper / field >= 0.9
//   bcd format   TFIBBCDField.GetText with the display format #,##0.0000 vs
//                FormatNumericText on the same exact texts (ScaledInt64ToText
//                called directly): helper / field >= 0.9
//   string       TFIBStringField.AsString on VARCHAR(40) values vs copying the
//                same stored buffers into strings: copy / field >= 0.8
//
// The field sides include moving through the rows. Usage:
// sql_field_bench [rows (1000000)] [rounds (5)]
#include <ibase.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_tools.h"
#include "dbclient/values/format_numeric_text.h"
#include "dbclient/values/scaled_int64_text.h"
#include "runtime/component.h"
#include "sqllayer/dataset/fib_sql_dataset.h"
#include "sqllayer/fields/fib_bcd_field.h"
#include "sqllayer/fields/fib_string_field.h"

namespace {

constexpr const char* kFormat = "#,##0.0000";
constexpr int kTextSize = 40;

// The layer's dataset with rows loaded from memory, opened without a statement.
class RowsDataSet : public sqllayer::TFIBSqlDataSet {
 public:
  using TFIBSqlDataSet::TFIBSqlDataSet;
  void Open() override { runtime::TDataSet::Open(); }
  void Load(const std::vector<int64_t>& numbers, const std::vector<std::string>& texts) {
    std::vector<Row> rows;
    rows.reserve(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      rows.push_back({std::string(reinterpret_cast<const char*>(&numbers[i]), sizeof(int64_t)), texts[i]});
    }
    SetRows(std::move(rows));
  }
};

// Sums the lengths of what `read` gives for each row.
std::size_t EachRow(runtime::TDataSet& data_set, const std::function<std::size_t()>& read) {
  std::size_t total = 0;
  for (data_set.First(); !data_set.Eof(); data_set.Next()) total += read();
  return total;
}

struct Side {
  double seconds = 0;
  std::size_t checksum = 0;
};

Side Time(const std::function<std::size_t()>& work) {
  Side side;
  side.seconds = bench::Seconds([&] { side.checksum = work(); });
  return side;
}

// Runs both sides `rounds` times, taking turns going first; the ratios are
// helper time / field time.
std::vector<double> Compare(const char* name, int rounds, const std::function<std::size_t()>& helper,
                            const std::function<std::size_t()>& field) {
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    Side first, second;
    if (round % 2 == 0) {
      first = Time(helper);
      second = Time(field);
    } else {
      second = Time(field);
      first = Time(helper);
    }
    if (first.checksum != second.checksum) {
      std::fprintf(stderr, "%s: the sides differ (%zu, %zu)\n", name, first.checksum, second.checksum);
      std::exit(1);
    }
    std::printf("%s round %d: helper %.3f s, field %.3f s\n", name, round + 1, first.seconds, second.seconds);
    ratios.push_back(first.seconds / second.seconds);
  }
  return ratios;
}

void Report(const char* name, const std::vector<double>& ratios, const char* goal) {
  const bench::Figures figures = bench::Summarize(ratios);
  std::printf("%-11s ratio min %.3f median %.3f  (goal %s)\n", name, figures.min, figures.median, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  std::vector<std::vector<char>> buffers;
  for (long i = 0; i < rows; ++i) {
    // NUMERIC(18,4) values of every length and both signs.
    const int64_t magnitude = (i * 7919 + 13) % (int64_t{1} << (i % 50 + 4));
    numbers.push_back(i % 3 == 0 ? -magnitude : magnitude);
    texts.push_back("customer " + std::to_string(i) + " of the north");
    buffers.emplace_back(kTextSize + 1, '\0');
    std::memcpy(buffers.back().data(), texts.back().data(), texts.back().size());
  }

  runtime::TComponent module;
  auto& data_set = runtime::MakeOwned<RowsDataSet>(module);
  auto& number = runtime::MakeOwned<sqllayer::TFIBBCDField>(module);
  number.SetFieldName("NB");
  number.SetSize(4);
  auto& text = runtime::MakeOwned<sqllayer::TFIBStringField>(module);
  text.SetFieldName("V");
  text.SetSize(kTextSize);
  data_set.FieldDefs().push_back({"NB", runtime::ftBCD, 4});
  data_set.FieldDefs().push_back({"V", runtime::ftString, kTextSize});
  data_set.FieldDescriptions().Add({SQL_INT64 + 1, -4, false});
  data_set.FieldDescriptions().Add({SQL_VARYING + 1, 0, false});
  number.SetDataSet(&data_set);
  text.SetDataSet(&data_set);
  data_set.Load(numbers, texts);
  data_set.Open();
  std::printf("%ld rows, %d rounds, %ld cores\n", rows, rounds, sysconf(_SC_NPROCESSORS_ONLN));

  const auto bcd_text = Compare(
      "bcd text", rounds,
      [&] {
        std::size_t total = 0;
        for (const int64_t raw : numbers) total += dbclient::ScaledInt64ToText(4, '.', raw).size();
        return total;
      },
      [&] { return EachRow(data_set, [&] { return number.AsString().size(); }); });
  number.SetDisplayFormat(kFormat);
  const auto bcd_format = Compare(
      "bcd format", rounds,
      [&] {
        std::size_t total = 0;
        for (const int64_t raw : numbers)
          total += dbclient::FormatNumericText(kFormat, dbclient::ScaledInt64ToText(4, '.', raw)).size();
        return total;
      },
      [&] { return EachRow(data_set, [&] { return number.GetText(true).size(); }); });
  const auto string = Compare(
      "string", rounds,
      [&] {
        std::size_t total = 0;
        for (const std::vector<char>& buffer : buffers)
          total += std::string(buffer.data(), strnlen(buffer.data(), kTextSize)).size();
        return total;
      },
      [&] { return EachRow(data_set, [&] { return text.AsString().size(); }); });
  Report("bcd text", bcd_text, ">= 0.9");
  Report("bcd format", bcd_format, ">= 0.9");
  Report("string", string, ">= 0.8");
  return 0;
}

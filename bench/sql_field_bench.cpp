// sql_field_bench: reading rows held in memory through the layer's fields,
// beside the number and text helpers called directly on the same stored
// values.
//
//   bcd text     TVdBCDField.AsString on NUMERIC(18,4) values vs
//                ScaledInt64ToText on the same integers: helper / field >= 0.9
//   bcd format   TVdBCDField.GetText with the display format #,##0.0000 vs
//                FormatNumericText on the same exact texts (ScaledInt64ToText
//                called directly): helper / field >= 0.9
//   string       TVdStringField.AsString on VARCHAR(40) values vs copying the
//                same stored buffers into strings: copy / field >= 0.8
//
// The goals compare against the helpers on the same values, in the same
// order, held in a plain array of rows (a struct of the number and the
// NUL-terminated text per row, memory of the kind the dataset's records
// are). A second ratio per line runs the same helpers on the values read
// straight from the dataset's records while moving through them, which
// shows what the field itself adds beyond moving through the rows. Each side
// is timed by the processor time of this thread, so that time spent waiting
// for a core on a loaded machine counts for neither. Usage:
// sql_field_bench [rows (1000000)] [rounds (5)]
#include <ibase.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_tools.h"
#include "dbclient/values/format_numeric_text.h"
#include "dbclient/values/scaled_int64_text.h"
#include "runtime/component.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "sqllayer/fields/bcd_field.h"
#include "sqllayer/fields/string_field.h"

namespace {

constexpr const char* kFormat = "#,##0.0000";
constexpr int kTextSize = 40;

// One row of the plain array.
struct PlainRow {
  int64_t number;
  char text[kTextSize + 1];
};

// The layer's dataset with rows loaded from memory, opened without a
// statement; Stored reads a value of the current row as the dataset keeps it.
class RowsDataSet : public sqllayer::TVdSqlDataSet {
 public:
  using TVdSqlDataSet::TVdSqlDataSet;
  void Open() override { runtime::TDataSet::Open(); }
  void Load(const std::vector<int64_t>& numbers, const std::vector<std::string>& texts) {
    std::vector<Row> rows;
    rows.reserve(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      rows.push_back({std::string(reinterpret_cast<const char*>(&numbers[i]), sizeof(int64_t)), texts[i]});
    }
    SetRows(std::move(rows));
  }
  std::string_view Stored(const runtime::TField& field) const { return *StoredBytes(field); }
};

// Sums what `read` gives for each row.
template <class Read>
std::size_t EachRow(runtime::TDataSet& data_set, Read read) {
  std::size_t total = 0;
  for (data_set.First(); !data_set.Eof(); data_set.Next()) total += read();
  return total;
}

struct Sides {
  std::function<std::size_t()> array;  // the helper on plain arrays
  std::function<std::size_t()> rows;   // the helper on the rows' stored values
  std::function<std::size_t()> field;  // the field
};

struct Ratios {
  std::vector<double> array, rows;
};

// Runs the sides `rounds` times, in turns of order; each ratio is a helper's
// time divided by the field's.
Ratios Compare(const char* name, int rounds, const Sides& sides) {
  Ratios ratios;
  for (int round = 0; round < rounds; ++round) {
    const std::function<std::size_t()>* order[] = {&sides.array, &sides.rows, &sides.field};
    if (round % 2 == 1) std::swap(order[0], order[2]);
    double seconds[3] = {};
    std::size_t checksums[3] = {};
    for (const auto* side : order) {
      const int index = side == &sides.array ? 0 : side == &sides.rows ? 1 : 2;
      seconds[index] = bench::ThreadCpuSeconds([&] { checksums[index] = (*side)(); });
    }
    if (checksums[0] != checksums[2] || checksums[1] != checksums[2]) {
      std::fprintf(stderr, "%s: the sides differ (%zu, %zu, %zu)\n", name, checksums[0], checksums[1],
                   checksums[2]);
      std::exit(1);
    }
    std::printf("%s round %d: helper on arrays %.3f s, on rows %.3f s, field %.3f s\n", name, round + 1, seconds[0],
                seconds[1], seconds[2]);
    ratios.array.push_back(seconds[0] / seconds[2]);
    ratios.rows.push_back(seconds[1] / seconds[2]);
  }
  return ratios;
}

// Prints the figures beside the goal, which the median on plain arrays must
// meet.
bool Report(const char* name, const Ratios& ratios, const char* goal) {
  const bench::Figures array = bench::Summarize(ratios.array);
  const bench::Figures rows = bench::Summarize(ratios.rows);
  const bool met = bench::GoalMet(array.median, goal);
  std::printf("%-11s ratio min %.3f median %.3f  (goal %s: %s); on the same rows min %.3f median %.3f\n", name,
              array.min, array.median, goal, bench::Verdict(met), rows.min, rows.median);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  std::vector<PlainRow> plain(static_cast<std::size_t>(rows), PlainRow{});
  for (long i = 0; i < rows; ++i) {
    // NUMERIC(18,4) values of every length and both signs.
    const int64_t magnitude = (i * 7919 + 13) % (int64_t{1} << (i % 50 + 4));
    numbers.push_back(i % 3 == 0 ? -magnitude : magnitude);
    texts.push_back("customer " + std::to_string(i) + " of the north");
    PlainRow& row = plain[static_cast<std::size_t>(i)];
    row.number = numbers.back();
    std::memcpy(row.text, texts.back().data(), texts.back().size());
  }

  runtime::TComponent module;
  auto& data_set = runtime::MakeOwned<RowsDataSet>(module);
  auto& number = runtime::MakeOwned<sqllayer::TVdBCDField>(module);
  number.SetFieldName("NB");
  number.SetSize(4);
  auto& text = runtime::MakeOwned<sqllayer::TVdStringField>(module);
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

  auto stored_number = [&] {
    int64_t raw = 0;
    std::memcpy(&raw, data_set.Stored(number).data(), sizeof raw);
    return raw;
  };
  auto exact_text = [](int64_t raw) { return dbclient::ScaledInt64ToText(4, '.', raw); };
  auto formatted = [&](int64_t raw) { return dbclient::FormatNumericText(kFormat, exact_text(raw)); };

  const Ratios bcd_text = Compare(
      "bcd text", rounds,
      {[&] {
         std::size_t total = 0;
         for (const PlainRow& row : plain) total += exact_text(row.number).size();
         return total;
       },
       [&] { return EachRow(data_set, [&] { return exact_text(stored_number()).size(); }); },
       [&] { return EachRow(data_set, [&] { return number.AsString().size(); }); }});
  number.SetDisplayFormat(kFormat);
  const Ratios bcd_format = Compare(
      "bcd format", rounds,
      {[&] {
         std::size_t total = 0;
         for (const PlainRow& row : plain) total += formatted(row.number).size();
         return total;
       },
       [&] { return EachRow(data_set, [&] { return formatted(stored_number()).size(); }); },
       [&] { return EachRow(data_set, [&] { return number.GetText(true).size(); }); }});
  const Ratios string = Compare(
      "string", rounds,
      {[&] {
         std::size_t total = 0;
         for (const PlainRow& row : plain) total += std::string(row.text, strnlen(row.text, kTextSize)).size();
         return total;
       },
       [&] {
         return EachRow(data_set, [&] {
           const std::string_view stored = data_set.Stored(text);
           return std::string(stored.data(), strnlen(stored.data(), stored.size())).size();
         });
       },
       [&] { return EachRow(data_set, [&] { return text.AsString().size(); }); }});
  bool met = Report("bcd text", bcd_text, ">= 0.9");
  met = Report("bcd format", bcd_format, ">= 0.9") && met;
  met = Report("string", string, ">= 0.8") && met;
  return met ? 0 : 1;
}

// sql_fetch_bench: fetching rows through the query object and reading every
// column, beside a raw loop that fetches the same rows through the same
// client binding into its own XSQLDA and converts them plainly; and the
// descriptor area's Initialize and FindByName on 10x as many columns.
//
//   fetch        rows of INTEGER, BIGINT, NUMERIC(18,2), VARCHAR(20), DOUBLE
//                PRECISION, TIMESTAMP read by AsInt64, AsDouble, AsString,
//                AsDateTime  vs  the raw loop: raw / layer >= 0.9
//   Initialize   3000 columns vs 300 columns: time ratio <= 12
//   FindByName   every name of 3000 columns vs of 300: time ratio <= 12
//
// Needs the local server (scripts/firebird). Usage:
// sql_fetch_bench [rows (1000000)] [rounds (5)] [folder (/tmp)]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tools.h"
#include "dbclient/status_vector.h"
#include "runtime/component.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"
#include "tests/support/sql/create_database.h"
#include "tests/support/sql/query_kit.h"
#include "tests/support/sql/sql_test_session.h"

namespace {

// The column order fixes the positions that both fetch loops read by index: 0 INTEGER, 1 BIGINT, 2
// NUMERIC, 3 VARCHAR, 4 DOUBLE, 5 TIMESTAMP.
constexpr const char* kSelect = "SELECT I, B, N, V, D, TS FROM R";

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The query object: fetch and read every column.
double LayerFetch(sqltest::SqlTestSession& session, double& checksum) {
  runtime::TComponent module;
  auto& query = runtime::MakeOwned<sqllayer::TVdSqlQuery>(module);
  query.SetDatabase(&session.Database());
  query.SetTransaction(&session.Transaction());
  // Describing happens before the clock starts, so only execution, fetching, reading and Close are
  // timed. The columns reference is taken once and reused for every row.
  sqltest::Describe(query, kSelect);
  sqllayer::TVdXSQLDA& columns = query.GetColumns();
  double sum = 0;
  const double seconds = Seconds([&] {
    sqltest::Execute(query);
    while (sqltest::Fetch(query)) {
      // Both sides add the same quantity per column, the string only by its length, so their sums
      // can be compared after each round.
      sum += static_cast<double>(columns.Var(0).AsInt64());
      sum += static_cast<double>(columns.Var(1).AsInt64());
      sum += columns.Var(2).AsDouble();
      sum += static_cast<double>(columns.Var(3).AsString().size());
      sum += columns.Var(4).AsDouble();
      sum += columns.Var(5).AsDateTime();
    }
    query.Close();
  });
  checksum = sum;
  return seconds;
}

// The raw loop: its own XSQLDA and buffers, the same binding, plain reads.
double RawFetch(sqltest::SqlTestSession& session, double& checksum) {
  sqllayer::TVdSqlDatabase& database = session.Database();
  dbclient::IClientLibrary& library = database.GetClientLibrary();
  ISC_STATUS* status = dbclient::CurrentStatusVector();
  const uint16_t dialect = database.SQLDialect();
  // Every client call's result goes through the database's CheckDatabaseCall, except the fetch
  // result that ends the loop.
  auto check = [&](ISC_STATUS result) { database.CheckDatabaseCall(result, true); };
  // The zeroed area is sized for six variables and freed by the unique_ptr. sqln tells prepare how
  // many variables it may describe, matching the six columns of kSelect.
  std::unique_ptr<XSQLDA, decltype(&std::free)> area(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(6))),
                                                     &std::free);
  area->version = SQLDA_VERSION1;
  area->sqln = 6;
  isc_stmt_handle statement = 0;
  check(library.isc_dsql_alloc_statement2(status, database.DBHandleAddress(), &statement));
  check(library.isc_dsql_prepare(status, session.Transaction().TRHandleAddress(), &statement, 0, kSelect, dialect,
                                 area.get()));
  std::vector<std::vector<char>> buffers(6);
  std::vector<short> nulls(6);
  for (int i = 0; i < 6; ++i) {
    XSQLVAR& var = area->sqlvar[i];
    // Prepare has filled in each column's type and length. Each column gets its own buffer with
    // two spare bytes, room for the length word that the VARCHAR column carries before its text,
    // and its own null indicator. The generated rows hold no nulls, so the indicators are never
    // read.
    buffers[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(var.sqllen) + 2);
    var.sqldata = buffers[static_cast<std::size_t>(i)].data();
    var.sqlind = &nulls[static_cast<std::size_t>(i)];
  }
  double sum = 0;
  const double seconds = Seconds([&] {
    // Statement allocation and prepare stay outside the timing, as Describe does for the layer.
    check(library.isc_dsql_execute(status, session.Transaction().TRHandleAddress(), &statement, dialect, nullptr));
    for (;;) {
      const ISC_STATUS result = library.isc_dsql_fetch(status, &statement, dialect, area.get());
      if (result == 100) break;
      check(result);
      int32_t i32;
      int64_t i64;
      double d;
      ISC_TIMESTAMP ts;
      uint16_t length;
      // memcpy reads each value without assuming that the char buffers are aligned for its type.
      std::memcpy(&i32, area->sqlvar[0].sqldata, 4);
      sum += i32;
      std::memcpy(&i64, area->sqlvar[1].sqldata, 8);
      sum += static_cast<double>(i64);
      std::memcpy(&i64, area->sqlvar[2].sqldata, 8);
      // NUMERIC(18,2) arrives as a 64-bit integer scaled by 100, so 1.25 comes as 125, and the
      // factor 0.01 restores it for comparison with AsDouble.
      sum += static_cast<double>(i64) * 0.01;
      std::memcpy(&length, area->sqlvar[3].sqldata, 2);
      sum += static_cast<double>(std::string(area->sqlvar[3].sqldata + 2, length).size());
      std::memcpy(&d, area->sqlvar[4].sqldata, 8);
      sum += d;
      std::memcpy(&ts, area->sqlvar[5].sqldata, 8);
      // This conversion must agree with the layer's AsDateTime within the checksum tolerance that
      // main applies.
      sum += (ts.timestamp_date - 15018) + ts.timestamp_time / 864000000.0;
    }
  });
  check(library.isc_dsql_free_statement(status, &statement, DSQL_drop));
  checksum = sum;
  return seconds;
}

// An area of `count` integer columns named C0, C1 ...; Initialize timed, then
// a lookup of every name.
void AreaTimes(int32_t count, double& initialize, double& find) {
  sqllayer::TVdXSQLDA area(false);
  // With no statement to describe, each variable is filled by hand: a four-byte integer type and
  // an alias C0, C1 and so on, whose length is set apart from the text.
  area.SetCount(count);
  for (int32_t i = 0; i < count; ++i) {
    XSQLVAR& record = area.AsXSQLDA()->sqlvar[i];
    const std::string name = "C" + std::to_string(i);
    record.sqltype = SQL_LONG + 1;
    record.sqllen = 4;
    std::memcpy(record.aliasname, name.data(), name.size());
    record.aliasname_length = static_cast<ISC_SHORT>(name.size());
  }
  initialize = Seconds([&] { area.Initialize(); });
  // Emptied so that the timed lookups start from an empty name cache rather than whatever
  // Initialize left in it.
  area.NameCache().Clear();
  std::size_t found = 0;
  find = Seconds([&] {
    // The names are looked up as c0, c1 and so on against aliases C0, C1, so FindByName must match
    // regardless of case. Any miss aborts the run below.
    for (int32_t i = 0; i < count; ++i) found += area.FindByName("c" + std::to_string(i)) != nullptr;
  });
  if (found != static_cast<std::size_t>(count)) std::abort();
}

// Prints the figures beside the goal, which the median must meet.
bool Report(const char* name, const std::vector<double>& ratios, const char* goal) {
  const bench::Figures figures = bench::Summarize(ratios);
  const bool met = bench::GoalMet(figures.median, goal);
  std::printf("%-12s ratio min %.3f median %.3f  (goal %s: %s)\n", name, figures.min, figures.median, goal,
              bench::Verdict(met));
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::filesystem::path folder = std::filesystem::path(argc > 3 ? argv[3] : "/tmp") /
                                       ("sql_fetch_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Opened to every user so that the server can create fetch.fdb inside it.
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  std::vector<double> fetch_ratios, initialize_ratios, find_ratios;
  {
    // The session lives in this block, which ends before the folder and its database file are
    // removed.
    sqltest::SqlTestSession session(sqltest::CreateDatabase(folder / "fetch.fdb"), "UTF8");
    session.ExecuteImmediate(
        "CREATE TABLE R (I INTEGER, B BIGINT, N NUMERIC(18,2), V VARCHAR(20), D DOUBLE PRECISION, TS TIMESTAMP)");
    session.Commit();
    // One EXECUTE BLOCK inserts every row, each value a function of K, so no column holds a null.
    session.ExecuteImmediate("EXECUTE BLOCK AS DECLARE K INTEGER = 0; BEGIN WHILE (K < " + std::to_string(rows) +
                             ") DO BEGIN INSERT INTO R VALUES (:K, :K * 4096, :K / 100.0, 'row ' || :K, :K / 3.0, "
                             "DATEADD(:K SECOND TO TIMESTAMP '2024-01-01 00:00:00')); K = K + 1; END END");
    session.Commit();
    std::printf("%ld rows, %d rounds, %ld cores\n", rows, rounds, sysconf(_SC_NPROCESSORS_ONLN));
    for (int round = 0; round < rounds; ++round) {
      // The sides take turns going first, so that both meet the same load.
      double raw_sum = 0, layer_sum = 0, raw = 0, layer = 0;
      if (round % 2 == 0) {
        raw = RawFetch(session, raw_sum);
        layer = LayerFetch(session, layer_sum);
      } else {
        layer = LayerFetch(session, layer_sum);
        raw = RawFetch(session, raw_sum);
      }
      // The two conversions may round differently, so the sums need only agree within one
      // millionth of the raw sum: a raw sum of 2e12 allows a gap of 2e6.
      if (std::fabs(raw_sum - layer_sum) > 1e-6 * std::fabs(raw_sum)) {
        std::fprintf(stderr, "checksums differ: %.6f %.6f\n", raw_sum, layer_sum);
        return 1;
      }
      std::printf("fetch round %d: raw %.3f s, layer %.3f s\n", round + 1, raw, layer);
      // Raw time over layer time: raw 0.9 s and layer 1.0 s give 0.9, which just meets the goal.
      fetch_ratios.push_back(raw / layer);
    }
  }
  std::filesystem::remove_all(folder);
  for (int round = 0; round < rounds; ++round) {
    double initialize_small = 0, find_small = 0, initialize_large = 0, find_large = 0;
    AreaTimes(300, initialize_small, find_small);
    AreaTimes(3000, initialize_large, find_large);
    // Ten times the columns should cost about ten times the time: 0.3 ms for 300 columns and 3.3
    // ms for 3000 give 11, within the goal of 12.
    initialize_ratios.push_back(initialize_large / initialize_small);
    find_ratios.push_back(find_large / find_small);
    std::printf("areas round %d: Initialize %.3f / %.3f ms, FindByName %.3f / %.3f ms (300 / 3000 columns)\n",
                round + 1, initialize_small * 1e3, initialize_large * 1e3, find_small * 1e3, find_large * 1e3);
  }
  // Report comes first in each &&, so every figure is printed even after an earlier goal is
  // missed.
  bool met = Report("fetch", fetch_ratios, ">= 0.9");
  met = Report("Initialize", initialize_ratios, "<= 12") && met;
  met = Report("FindByName", find_ratios, "<= 12") && met;
  return met ? 0 : 1;
}

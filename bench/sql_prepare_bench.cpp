// sql_prepare_bench: preparing statements through the query object.
//
//   preprocessing  taking up a text with 10,000 parameters (about 120 KB),
//                  building its server text and putting its null comparisons
//                  in, vs the same for 1,000 parameters (about 12 KB):
//                  time ratio <= 12 (linear)
//   Prepare        SELECT COUNT(*) FROM T WHERE ID IN (:P1, ..., :P1000)
//                  prepared from its text by the query, vs the raw sequence
//                  of the same client calls through the same binding on the
//                  same server text: raw / Prepare >= 0.8
//   re-prepare     Prepare of a prepared query whose text is current vs a
//                  first Prepare: time ratio <= 0.01
//
// Needs the local server (scripts/firebird). Usage:
// sql_prepare_bench [rounds (5)] [prepares per round (50)] [folder (/tmp)]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "tests/support/sql/sql_test_session.h"

namespace {

// A WHERE clause of `count` null comparisons " OR X=:Pnnnn", 12 bytes each.
std::string ComparisonText(int count) {
  std::string text = "SELECT ID FROM T WHERE ID=0";
  char term[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(term, sizeof term, " OR X=:P%04d", i);
    text += term;
  }
  return text;
}

std::string InListText(int count) {
  std::string text = "SELECT COUNT(*) FROM T WHERE ID IN (";
  for (int i = 1; i <= count; ++i) text += (i > 1 ? ", :P" : ":P") + std::to_string(i);
  return text + ")";
}

void SetText(sqllayer::TVdSqlQuery& query, const std::string& text) {
  query.BeginUpdate();
  query.SQL().Clear();
  query.SQL().Add(text);
  query.EndUpdate();
}

// Parse, generate with null comparisons put in: the least time of `repeats`
// runs on one query, the text taken up afresh each time.
double PreprocessSeconds(const std::string& text, int repeats) {
  runtime::TComponent module;
  auto& query = runtime::MakeOwned<sqllayer::TVdSqlQuery>(module);
  double least = 0;
  for (int k = 0; k < repeats; ++k) {
    SetText(query, "SELECT 1 FROM RDB$DATABASE");
    const double seconds = bench::Seconds([&] {
      SetText(query, text);
      query.RegenerateServerSQL();
    });
    least = k == 0 ? seconds : std::min(least, seconds);
  }
  return least;
}

// The client calls Prepare makes for the statement, on the same binding and
// server text, with an area of its own for the parameters.
double RawPrepareSeconds(sqltest::SqlTestSession& session, const std::string& server_text, int params,
                         int repeats) {
  sqllayer::TVdSqlDatabase& database = session.Database();
  dbclient::IClientLibrary& library = database.GetClientLibrary();
  const uint16_t dialect = database.SQLDialect();
  auto check = [&](ISC_STATUS result) { database.CheckDatabaseCall(result, true); };
  std::unique_ptr<XSQLDA, decltype(&std::free)> columns(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1))),
                                                        &std::free);
  std::unique_ptr<XSQLDA, decltype(&std::free)> inputs(
      static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(params))), &std::free);
  columns->version = inputs->version = SQLDA_VERSION1;
  columns->sqln = 1;
  inputs->sqln = static_cast<ISC_SHORT>(params);
  return bench::Seconds([&] {
    for (int k = 0; k < repeats; ++k) {
      ISC_STATUS* status = dbclient::CurrentStatusVector();
      isc_stmt_handle statement = 0;
      check(library.isc_dsql_alloc_statement2(status, database.DBHandleAddress(), &statement));
      check(library.isc_dsql_prepare(status, session.Transaction().TRHandleAddress(), &statement, 0,
                                     server_text.c_str(), dialect, columns.get()));
      const char request[] = {isc_info_sql_stmt_type};
      char answer[8] = {};
      check(library.isc_dsql_sql_info(status, &statement, sizeof request, request, sizeof answer, answer));
      const ISC_LONG length = library.isc_vax_integer(answer + 1, 2);
      if (library.isc_vax_integer(answer + 3, static_cast<short>(length)) != isc_info_sql_stmt_select) std::abort();
      check(library.isc_dsql_describe_bind(status, &statement, dialect, inputs.get()));
      check(library.isc_dsql_free_statement(status, &statement, DSQL_drop));
    }
  });
}

// Prints the figures beside the goal, which the median must meet.
bool Report(const char* name, const std::vector<double>& ratios, const char* goal) {
  const bench::Figures figures = bench::Summarize(ratios);
  const bool met = bench::GoalMet(figures.median, goal);
  std::printf("%-14s ratio min %.4f median %.4f  (goal %s: %s)\n", name, figures.min, figures.median, goal,
              bench::Verdict(met));
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 50;
  const std::filesystem::path folder = std::filesystem::path(argc > 3 ? argv[3] : "/tmp") /
                                       ("sql_prepare_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  std::printf("%d rounds, %d prepares per round, %ld cores\n", rounds, repeats, sysconf(_SC_NPROCESSORS_ONLN));

  const std::string small_text = ComparisonText(1000);
  const std::string large_text = ComparisonText(10000);
  std::vector<double> preprocess_ratios, prepare_ratios, current_ratios;
  for (int round = 0; round < rounds; ++round) {
    const double small = PreprocessSeconds(small_text, 5);
    const double large = PreprocessSeconds(large_text, 5);
    std::printf("preprocessing round %d: %zu bytes %.3f ms, %zu bytes %.3f ms\n", round + 1, small_text.size(),
                small * 1e3, large_text.size(), large * 1e3);
    preprocess_ratios.push_back(large / small);
  }

  {
    sqltest::SqlTestSession session(sqltest::CreateDatabase(folder / "prepare.fdb"), "UTF8");
    session.ExecuteImmediate("CREATE TABLE T (ID INTEGER)");
    session.Commit();
    runtime::TComponent module;
    auto& query = runtime::MakeOwned<sqllayer::TVdSqlQuery>(module);
    query.SetDatabase(&session.Database());
    query.SetTransaction(&session.Transaction());
    SetText(query, InListText(1000));
    for (int32_t i = 0; i < query.GetUserParams().Count(); ++i) query.GetUserParams().Var(i).SetAsInteger(i);
    query.Prepare();
    const std::string server_text = query.StatementText();
    const int params = query.ServerParams().Count();
    auto layer_prepares = [&] {
      return bench::Seconds([&] {
        for (int k = 0; k < repeats; ++k) {
          query.FreeHandle();
          query.Prepare();
        }
      });
    };
    for (int round = 0; round < rounds; ++round) {
      // The sides take turns going first, so that both meet the same load.
      double raw = 0, layer = 0;
      if (round % 2 == 0) {
        raw = RawPrepareSeconds(session, server_text, params, repeats);
        layer = layer_prepares();
      } else {
        layer = layer_prepares();
        raw = RawPrepareSeconds(session, server_text, params, repeats);
      }
      const double current = bench::Seconds([&] {
                               for (int k = 0; k < repeats; ++k) query.Prepare();
                             }) /
                             repeats;
      std::printf("prepare round %d: raw %.3f ms, Prepare %.3f ms, current Prepare %.4f ms (each)\n", round + 1,
                  raw / repeats * 1e3, layer / repeats * 1e3, current * 1e3);
      prepare_ratios.push_back(raw / layer);
      current_ratios.push_back(current / (layer / repeats));
    }
  }
  std::filesystem::remove_all(folder);
  bool met = Report("preprocessing", preprocess_ratios, "<= 12");
  met = Report("Prepare", prepare_ratios, ">= 0.8") && met;
  met = Report("re-prepare", current_ratios, "<= 0.01") && met;
  return met ? 0 : 1;
}

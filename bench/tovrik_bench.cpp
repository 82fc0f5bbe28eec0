// tovrik_bench: one million calls of IntToHex and of FormatStr in one SELECT
// each, through the local database server, beside built-in functions of
// similar work in the same isql run; prints each time and the ratios.
//
// Needs the build's server of scripts/firebird, which loads tovrik from the
// build folder's udf/. Usage: tovrik_bench [repetitions]
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/sample_database.h"

namespace {

struct Query {
  std::string name;
  std::string expression;  // summed over one million rows
};

// Each UDF beside the built-in that does similar work; the plain join and a
// trivial UDF show the cost of the rows and of a UDF call by themselves.
const std::vector<Query> kQueries = {
    {"rows only", "a.n * 1000 + b.n"},
    {"Swap16 (call cost)", "Swap16(a.n * 1000 + b.n)"},
    {"IntToHex", "CHAR_LENGTH(IntToHex(a.n * 1000 + b.n))"},
    {"CAST AS VARCHAR", "CHAR_LENGTH(CAST(a.n * 1000 + b.n AS VARCHAR(17)))"},
    {"FormatStr", "CHAR_LENGTH(FormatStr('%s-%5s', a.n, b.n, '', '', ''))"},
    {"LPAD and ||", "CHAR_LENGTH(a.n || '-' || LPAD(b.n, 5))"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string RunIsql(const std::string& scriptPath) {
  std::string output;
  FILE* pipe = ::popen(("isql-fb -q -i '" + scriptPath + "' 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3;
  std::string folder = (std::filesystem::temp_directory_path() / "tovrik-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  ::chmod(folder.c_str(), 0777);  // the server writes the database as its own user
  const std::string database = std::string(bench::kServer) + ":" + folder + "/bench.fdb";

  std::ostringstream script;
  script << "SET BAIL ON;\nCREATE DATABASE '" << database
         << "' USER '" << bench::kUser << "' PASSWORD '" << bench::kPassword << "';\n"
         << ReadFile(TOVRIK_SQL) << "\nCREATE TABLE thousand (n INTEGER);\nCOMMIT;\n"
         << "SET TERM ^;\nEXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1000) DO BEGIN "
            "INSERT INTO thousand VALUES (:i); i = i + 1; END END^\nSET TERM ;^\nCOMMIT;\n"
         << "SET BAIL OFF;\nSET STATS ON;\n";
  for (int r = 0; r < repetitions; ++r)
    for (const Query& q : kQueries)
      script << "SELECT SUM(" << q.expression << ") FROM thousand a CROSS JOIN thousand b;\n";
  script << "DROP DATABASE;\n";
  const std::string scriptPath = folder + "/bench.sql";
  std::ofstream(scriptPath) << script.str();
  const std::string output = RunIsql(scriptPath);
  std::filesystem::remove_all(folder);

  // "Elapsed time= 1.234 sec" follows each SELECT, in the order of the script.
  std::vector<double> elapsed;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Elapsed time=", 0) == 0) elapsed.push_back(std::stod(line.substr(13)));
  if (elapsed.size() != kQueries.size() * repetitions) {
    std::cerr << "unexpected isql output:\n" << output;
    return 1;
  }
  std::map<std::string, double> best;
  for (std::size_t i = 0; i < elapsed.size(); ++i) {
    const std::string& name = kQueries[i % kQueries.size()].name;
    if (!best.count(name) || elapsed[i] < best[name]) best[name] = elapsed[i];
  }

  std::printf("One million calls in one SELECT, best of %d (seconds):\n", repetitions);
  for (const Query& q : kQueries) std::printf("  %-20s %8.3f\n", q.name.c_str(), best[q.name]);
  std::printf("IntToHex / CAST AS VARCHAR: %.1f\n", best["IntToHex"] / best["CAST AS VARCHAR"]);
  std::printf("FormatStr / LPAD and ||:    %.1f\n", best["FormatStr"] / best["LPAD and ||"]);
  return 0;
}

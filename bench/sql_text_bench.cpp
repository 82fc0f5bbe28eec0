// sql_text_bench: the SQL text helpers beside plain reference code doing the
// same work, each pair timed in the same run; prints the times and the ratio
// helper / reference (min and median over the repetitions) beside its goal.
//
//   NeedsQuoting   1M mixed identifiers  vs  an unordered_set lookup of the
//                                            upper-cased identifier   (<= 1.0)
//   ReplaceAll     8 MiB, 500k longer    vs  one pass of find and append
//                  replacements              into an exactly reserved string (<= 1.5)
//   IsWhereAt and  every position of 8 MiB  vs  the same on 1 MiB, eight times:
//   IsClauseEndAt                               the cost per byte may not grow
//                                               with the text (<= 1.2)
//
// A further comparison is one more entry of Comparisons(). Usage:
// sql_text_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "dbclient/text/needs_quoting.h"
#include "dbclient/text/replace_all.h"
#include "dbclient/text/reserved_words.h"
#include "sqllayer/text/clause_tests.h"

namespace {

// One helper beside its reference: each run returns a checksum, so neither
// side can be optimised away; where both do the same work the checksums
// must agree.
struct Comparison {
  std::string name;
  double goal;
  bool same_result;
  std::function<std::size_t()> helper;
  std::function<std::size_t()> reference;
};

double Seconds(const std::function<std::size_t()>& run, std::size_t& checksum) {
  auto start = std::chrono::steady_clock::now();
  checksum = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> MixedIdentifiers(std::size_t count) {
  std::mt19937 engine(12345);
  const auto& reserved = dbclient::ReservedWords().Lines();
  const std::vector<std::string> plain = {"CUSTOMER_ID", "OrderDate", "amount", "T1", "X",
                                          "LINE_ITEM_NUMBER", "name$", "Q2_TOTAL", "ab", "Zeta9"};
  const std::vector<std::string> odd = {"1ST", "a-b", "\"Quoted\"", "with space", "_lead", "", "caf\xC3\xA9"};
  std::vector<std::string> identifiers;
  identifiers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string identifier;
    switch (engine() % 4) {
      case 0:
        identifier = reserved[engine() % reserved.size()];
        if (engine() % 2) identifier[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(identifier[0])));
        break;
      case 1: identifier = reserved[engine() % reserved.size()] + "_X"; break;
      case 2: identifier = plain[engine() % plain.size()]; break;
      default: identifier = odd[engine() % odd.size()]; break;
    }
    identifiers.push_back(std::move(identifier));
  }
  return identifiers;
}

Comparison NeedsQuotingComparison() {
  auto identifiers = std::make_shared<std::vector<std::string>>(MixedIdentifiers(1000000));
  auto reserved = std::make_shared<std::unordered_set<std::string>>(dbclient::ReservedWords().begin(),
                                                                    dbclient::ReservedWords().end());
  return {"NeedsQuoting, 1M identifiers", 1.0, false,
          [identifiers] {
            std::size_t quoted = 0;
            for (const std::string& identifier : *identifiers) quoted += dbclient::NeedsQuoting(identifier);
            return quoted;
          },
          [identifiers, reserved] {
            std::size_t found = 0;
            std::string upper;
            for (const std::string& identifier : *identifiers) {
              upper.assign(identifier);
              for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
              found += reserved->count(upper);
            }
            return found;
          }};
}

Comparison ReplaceAllComparison() {
  constexpr std::size_t kSize = 8 << 20;
  constexpr std::size_t kOccurrences = 500000;
  const std::string pattern = ":p";
  const std::string replacement = "?, :p";
  auto text = std::make_shared<std::string>();
  text->reserve(kSize);
  std::mt19937 engine(7);
  const std::size_t gap = kSize / kOccurrences - pattern.size();
  while (text->size() + gap + pattern.size() <= kSize) {
    for (std::size_t i = 0; i < gap; ++i) *text += static_cast<char>('a' + engine() % 26);
    *text += pattern;
  }
  text->resize(kSize, 'z');
  return {"ReplaceAll, 8 MiB, 500k replacements", 1.5, true,
          [text, pattern, replacement] { return dbclient::ReplaceAll(*text, pattern, replacement).size(); },
          [text, pattern, replacement] {
            std::string result;
            result.reserve(text->size() + kOccurrences * (replacement.size() - pattern.size()));
            std::size_t done = 0;
            for (std::size_t found = text->find(pattern); found != std::string::npos;
                 found = text->find(pattern, done)) {
              result.append(*text, done, found - done);
              result += replacement;
              done = found + pattern.size();
            }
            result.append(*text, done);
            return result.size();
          }};
}

// SQL text of `size` bytes: statements with WHERE clauses followed by the
// keywords that end them, near-misses and plain words.
std::string ClauseText(std::size_t size) {
  const std::vector<std::string> pieces = {
      "SELECT A, B FROM T WHERE A = :A ", "GROUP BY A ", "HAVING COUNT(*) > 1 ", "ORDER BY B\r\n",
      "UNION SELECT C FROM U where(C=1) ", "FOR UPDATE ", "PLAN (U NATURAL) ", "GROUPS ", "xWHERE ",
      "start with ", "some_identifier_name ", "\"Quoted\" "};
  std::mt19937 engine(3);
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) text += pieces[engine() % pieces.size()];
  text.resize(size);
  return text;
}

std::size_t ClauseHits(const std::string& text) {
  std::size_t hits = 0;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t p = 1; p <= length; ++p) hits += sqllayer::IsWhereAt(text, p) + sqllayer::IsClauseEndAt(text, p);
  return hits;
}

Comparison ClauseTestComparison() {
  auto large = std::make_shared<std::string>(ClauseText(8 << 20));
  auto small = std::make_shared<std::string>(ClauseText(1 << 20));
  return {"Clause tests per byte, 8 vs 1 MiB", 1.2, false,
          [large] { return ClauseHits(*large); },
          [small] {
            std::size_t hits = 0;
            for (int round = 0; round < 8; ++round) hits += ClauseHits(*small);
            return hits;
          }};
}

std::vector<Comparison> Comparisons() {
  return {NeedsQuotingComparison(), ReplaceAllComparison(), ClauseTestComparison()};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  bool all_met = true;
  for (const Comparison& comparison : Comparisons()) {
    std::vector<double> helper_times, reference_times, ratios;
    for (int i = 0; i < repetitions; ++i) {
      // Alternating which side runs first evens out warm caches and reused
      // memory between the two.
      std::size_t helper_sum = 0, reference_sum = 0;
      double helper = 0, reference = 0;
      if (i % 2 == 0) {
        helper = Seconds(comparison.helper, helper_sum);
        reference = Seconds(comparison.reference, reference_sum);
      } else {
        reference = Seconds(comparison.reference, reference_sum);
        helper = Seconds(comparison.helper, helper_sum);
      }
      if (comparison.same_result && helper_sum != reference_sum) {
        std::printf("%s: helper and reference disagree (%zu, %zu)\n", comparison.name.c_str(), helper_sum,
                    reference_sum);
        return 2;
      }
      helper_times.push_back(helper);
      reference_times.push_back(reference);
      ratios.push_back(helper / reference);
    }
    double min_ratio = *std::min_element(ratios.begin(), ratios.end());
    double median_ratio = Median(ratios);
    bool met = median_ratio <= comparison.goal;
    all_met = all_met && met;
    std::printf("%-40s helper %8.2f ms  reference %8.2f ms  ratio min %.3f median %.3f  goal <= %.1f  %s\n",
                comparison.name.c_str(), Median(helper_times) * 1e3, Median(reference_times) * 1e3, min_ratio,
                median_ratio, comparison.goal, met ? "met" : "MISSED");
  }
  return all_met ? 0 : 1;
}

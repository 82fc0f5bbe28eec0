// The descriptor area's name lists against a plain sorted string list given
// the same additions one by one: the same lookups, and the same lines and
// objects in the same order whenever the list is handed out.
#include "sqllayer/statement/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sqllayer {
namespace {

using runtime::TDuplicates;

// HandOut compares the list that Sorted hands out with the plain list. DeleteFirst removes, from
// each list, the entry that its own Find gives for the name. Reserve has no counterpart in the
// plain list and must change nothing that either list reports.
enum class Op { Add, HandOut, DeleteFirst, Clear, Reserve };

// object is what Add stores, or the count for Reserve.
struct Step {
  Op op;
  std::string name{};
  int object = 0;
};

// A missing entry reads as -1, a value that no step stores.
int ObjectOf(const std::any* object) { return object == nullptr ? -1 : std::any_cast<int>(*object); }

// With repeated names the plain list's Find lands on one of the equal entries. The name list must
// return that same entry's object, which checks the order among equals and not just presence.
void ExpectSameLookup(runtime::TStringList& plain, TNameList& names, const std::string& name) {
  std::size_t entry = 0;
  const int expected = plain.Find(name, entry) ? std::any_cast<int>(plain.Objects(entry)) : -1;
  EXPECT_EQ(ObjectOf(names.Find(name)), expected) << name;
}

// Runs the steps on both lists and compares them: the lookup of an added
// name after the addition, every lookup around every other step.
void ExpectLikePlainList(TDuplicates duplicates, const std::vector<Step>& steps) {
  // Lookups here ignore case: DeleteFirst of "B" finds the "b" entries, and under dupIgnore "C1"
  // is dropped after "c1".
  runtime::TStringList plain;
  plain.SetSorted(true);
  plain.SetDuplicates(duplicates);
  TNameList names(duplicates);
  // Every added name, repeats included, stays a probe after Clear or deletion, so later lookups
  // also check names that are gone.
  std::vector<std::string> probes;
  for (const Step& step : steps) {
    // An Add checks only its own name; the full probe set runs before and after every other step.
    if (step.op != Op::Add) {
      for (const std::string& probe : probes) ExpectSameLookup(plain, names, probe);
    }
    switch (step.op) {
      case Op::Add:
        plain.AddObject(step.name, step.object);
        names.Add(step.name, step.object);
        probes.push_back(step.name);
        ExpectSameLookup(plain, names, step.name);
        break;
      case Op::HandOut: {
        runtime::TStringList& sorted = names.Sorted();
        // ASSERT stops the test when the lines differ, before the loop reads objects by the plain
        // list's indices.
        ASSERT_EQ(sorted.Lines(), plain.Lines());
        for (std::size_t i = 0; i < plain.Count(); ++i) {
          EXPECT_EQ(std::any_cast<int>(sorted.Objects(i)), std::any_cast<int>(plain.Objects(i))) << plain[i];
        }
        EXPECT_TRUE(sorted.Sorted());
        break;
      }
      case Op::DeleteFirst: {
        std::size_t entry = 0;
        ASSERT_TRUE(plain.Find(step.name, entry));
        plain.Delete(entry);
        // The deletion goes through the handed-out list, so the Count and the lookups that follow
        // check that the name list sees it.
        ASSERT_TRUE(names.Sorted().Find(step.name, entry));
        names.Sorted().Delete(entry);
        break;
      }
      case Op::Clear:
        plain.Clear();
        names.Clear();
        break;
      case Op::Reserve:
        names.Reserve(static_cast<std::size_t>(step.object));
        break;
    }
    EXPECT_EQ(names.Count(), plain.Count());
    if (step.op != Op::Add) {
      for (const std::string& probe : probes) ExpectSameLookup(plain, names, probe);
    }
  }
}

// Reserve comes before the first name and again midway. The hand-outs fall between runs of
// additions, so names added after a hand-out are checked against the plain order too.
TEST(NameList, RepeatedNamesAndCaseVariantsKeepTheOrderOfOneByOneAdditions) {
  ExpectLikePlainList(TDuplicates::dupAccept, {
                                                  {Op::Reserve, "", 2},   {Op::Add, "b", 1},
                                                  {Op::Add, "A", 2},      {Op::Add, "a", 3},
                                                  {Op::Reserve, "", 40},  {Op::Add, "B_1", 4},
                                                  {Op::Add, "b1", 5},     {Op::Add, "_x", 6},
                                                  {Op::Add, "AB", 7},     {Op::HandOut},
                                                  {Op::Add, "a", 8},      {Op::HandOut},
                                                  {Op::Add, "Ab", 9},     {Op::Add, "b", 10},
                                                  {Op::Add, "c", 11},     {Op::Add, "b", 12},
                                                  {Op::Add, "_X", 13},    {Op::HandOut},
                                                  {Op::DeleteFirst, "a"}, {Op::DeleteFirst, "B"},
                                                  {Op::Add, "A", 14},     {Op::Add, "a", 17},
                                                  {Op::HandOut},          {Op::Clear},
                                                  {Op::Add, "a", 15},     {Op::Add, "A", 16},
                                                  {Op::HandOut},          {Op::Add, "zz", 18},
                                                  {Op::Add, "b", 19},     {Op::Clear},
                                                  {Op::Add, "B", 20},     {Op::HandOut},
                                              });
}

// '"c1"' keeps its quotes and is a distinct name. 'c1' after the hand-out, and 'X' after 'x', are
// dropped just like 'C1'.
TEST(NameList, AnEqualNameIsIgnoredWhetherWaitingOrSorted) {
  ExpectLikePlainList(TDuplicates::dupIgnore, {
                                                  {Op::Add, "c1", 1},
                                                  {Op::Add, "C1", 2},
                                                  {Op::Add, "\"c1\"", 3},
                                                  {Op::HandOut},
                                                  {Op::Add, "c1", 4},
                                                  {Op::Add, "x", 5},
                                                  {Op::Add, "X", 6},
                                                  {Op::HandOut},
                                              });
}

TEST(NameList, ThousandsOfNamesInScrambledOrder) {
  // Every seventh name repeats an earlier one in other case, so that equal
  // names meet across many growths of the list.
  std::vector<Step> steps;
  for (int i = 0; i < 3000; ++i) {
    // 7919 shares no factor with 3000, so number takes each value 0..2999 once: i = 1 gives 1919,
    // i = 2 gives 838.
    const int number = (i * 7919) % 3000;
    // For i = 6, number is 47514 % 3000 = 2514, which gives the name "c1257".
    steps.push_back({Op::Add, (i % 7 == 6 ? "c" : "C") + std::to_string(i % 7 == 6 ? number / 2 : number), i});
    // One hand-out comes midway, after the 1501st addition, and one at the end.
    if (i == 1500) steps.push_back({Op::HandOut});
  }
  steps.push_back({Op::HandOut});
  ExpectLikePlainList(TDuplicates::dupAccept, steps);
}

}  // namespace
}  // namespace sqllayer

// String lists: order and search under both case rules, duplicates, objects
// that travel with their lines, and notifications that can refuse a change.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/string_list.h"

namespace runtime {
namespace {

using ::testing::ElementsAre;

// Sorting is switched on before the duplicate rule is set; the list is returned by value.
TStringList SortedList(TDuplicates duplicates) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(duplicates);
  return list;
}

// Throws std::bad_any_cast when the object is missing or is not an int.
int ObjectAt(const TStringList& list, std::size_t index) { return std::any_cast<int>(list.Objects(index)); }

TEST(StringListOrder, CaseInsensitiveOrderFoldsLettersUpAndComparesOtherBytesByCode) {
  TStringList list = SortedList(TDuplicates::dupAccept);
  for (const char* word : {"base_name", "INTEGER", "Based", "int64", "BASENAME", "ab", "a"}) list.Add(word);
  // Letters are folded to upper case and other bytes compare by code: "BASENAME" comes before
  // "base_name" because 'N' (0x4E) is below '_' (0x5F), and "int64" before "INTEGER" because '6'
  // (0x36) is below 'E' (0x45). A line that is a prefix of another comes first.
  EXPECT_THAT(list.Lines(), ElementsAre("a", "ab", "Based", "BASENAME", "base_name", "int64", "INTEGER"));
}

TEST(StringListOrder, CaseSensitiveOrderIsByteOrderAndSwitchingTheRuleSortsAgain) {
  TStringList list = SortedList(TDuplicates::dupAccept);
  list.SetCaseSensitive(true);
  for (const char* word : {"b", "a", "B", "A"}) list.Add(word);
  // Byte order puts every upper-case letter before every lower-case one.
  EXPECT_THAT(list.Lines(), ElementsAre("A", "B", "a", "b"));
  std::size_t index = 0;
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(list.IndexOf("a"), 2);

  list.SetCaseSensitive(false);
  // After switching to the case-insensitive rule, lines that differ only in case compare equal and
  // become neighbours, before the next letter.
  EXPECT_EQ(list.CompareStrings(list[0], list[1]), 0);
  EXPECT_EQ(list.CompareStrings(list[2], list[3]), 0);
  EXPECT_EQ(list.CompareStrings(list[1], list[2]), -1);
}

TEST(StringListDuplicates, AcceptedDuplicatesGoBeforeTheEqualOnesSoTheLatestIsFoundFirst) {
  TStringList list = SortedList(TDuplicates::dupAccept);
  list.AddObject("Name", 1);
  list.AddObject("other", 9);
  // An accepted duplicate is inserted before the lines equal to it, here at index 0, so each later
  // one goes in front.
  EXPECT_EQ(list.AddObject("NAME", 2), 0u);
  EXPECT_EQ(list.AddObject("name", 3), 0u);
  std::size_t index = 99;
  // Find gives the first equal line, which is the one added last.
  ASSERT_TRUE(list.Find("nAmE", index));
  EXPECT_EQ(index, 0u);
  std::vector<int> objects;
  for (std::size_t i = 0; i < list.Count(); ++i) objects.push_back(ObjectAt(list, i));
  EXPECT_THAT(objects, ElementsAre(3, 2, 1, 9));
}

TEST(StringListDuplicates, IgnoredDuplicatesChangeNothingAndRefusedOnesThrow) {
  TStringList ignoring = SortedList(TDuplicates::dupIgnore);
  ignoring.AddObject("b", 1);
  ignoring.AddObject("a", 2);
  int changes = 0;
  ignoring.SetOnChange([&] { ++changes; });
  // An ignored duplicate returns the index of the line already present, fires no change and keeps
  // that line's object, 1.
  EXPECT_EQ(ignoring.AddObject("B", 3), 1u);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ignoring.Count(), 2u);
  EXPECT_EQ(ObjectAt(ignoring, 1), 1);

  TStringList refusing = SortedList(TDuplicates::dupError);
  refusing.Add("x");
  // A refused duplicate throws std::invalid_argument and leaves the list as it was.
  EXPECT_THROW(refusing.Add("X"), std::invalid_argument);
  EXPECT_THAT(refusing.Lines(), ElementsAre("x"));
}

TEST(StringListSearch, FindGivesTheInsertionPlaceOfAMissingLine) {
  TStringList list = SortedList(TDuplicates::dupIgnore);
  for (const char* word : {"b", "d", "f"}) list.Add(word);
  // When the line is missing, Find sets the index to the place where it would be inserted; the
  // empty line sorts first.
  const std::pair<const char*, std::size_t> cases[] = {{"a", 0}, {"c", 1}, {"e", 2}, {"g", 3}, {"", 0}};
  for (const auto& [line, place] : cases) {
    std::size_t index = 99;
    EXPECT_FALSE(list.Find(line, index)) << line;
    EXPECT_EQ(index, place) << line;
  }
  EXPECT_EQ(list.IndexOf("D"), 1);
  // Search is case-insensitive by default, but "dd" matches no line.
  EXPECT_EQ(list.IndexOf("dd"), -1);
}

TEST(StringListSearch, AnUnsortedListIsWalkedWithItsCaseRule) {
  TStringList list{"zeta", "Alpha", "alpha"};
  // An unsorted list is walked from the start: the case-insensitive rule stops at "Alpha" at index
  // 1, the case-sensitive one skips it.
  EXPECT_EQ(list.IndexOf("ALPHA"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("alpha"), 2);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
}

TEST(StringListObjects, ObjectsFollowTheirLinesThroughSortingCopyingAndAssigning) {
  TStringList list{"c", "a", "b"};
  // Each line's object is its first character, so the checks below show whether objects moved with
  // their lines.
  for (std::size_t i = 0; i < list.Count(); ++i) list.SetObject(i, static_cast<int>(list[i][0]));
  list.SetSorted(true);
  EXPECT_THAT(list.Lines(), ElementsAre("a", "b", "c"));
  for (std::size_t i = 0; i < list.Count(); ++i) EXPECT_EQ(ObjectAt(list, i), list[i][0]);

  TStringList copy(list);
  // A copy keeps the sorted flag and the objects.
  EXPECT_TRUE(copy.Sorted());
  EXPECT_EQ(ObjectAt(copy, 2), 'c');

  TStringList target{"old"};
  target.Assign(list);
  EXPECT_THAT(target.Lines(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(ObjectAt(target, 0), 'a');

  target.Assign({"x"});
  // Assigning plain lines leaves their objects empty.
  EXPECT_FALSE(target.Objects(0).has_value());
}

TEST(StringListRules, ASortedListRefusesPlacingLinesByIndex) {
  TStringList list = SortedList(TDuplicates::dupAccept);
  list.Add("a");
  // A sorted list refuses inserting or replacing at an index with std::logic_error, since that
  // could break the order.
  EXPECT_THROW(list.Insert(0, "b"), std::logic_error);
  EXPECT_THROW(list.Set(0, "b"), std::logic_error);
  EXPECT_THAT(list.Lines(), ElementsAre("a"));
  // Deleting past the end throws std::out_of_range.
  EXPECT_THROW(list.Delete(1), std::out_of_range);
}

TEST(StringListNotifications, ARefusedChangeLeavesLinesAndObjectsAsTheyWere) {
  TStringList list{"one", "two"};
  list.SetObject(0, 1);
  // A throwing OnChanging refuses every change below, and each leaves the lines, the objects and
  // the sorted flag as they were.
  list.SetOnChanging([] { throw std::runtime_error("refused"); });
  EXPECT_THROW(list.Add("three"), std::runtime_error);
  EXPECT_THROW(list.Delete(0), std::runtime_error);
  EXPECT_THROW(list.SetObject(0, 5), std::runtime_error);
  EXPECT_THROW(list.Sort(), std::runtime_error);
  EXPECT_THROW(list.Assign(TStringList{"x"}), std::runtime_error);
  EXPECT_THROW(list.SetSorted(true), std::runtime_error);
  EXPECT_FALSE(list.Sorted());
  EXPECT_THAT(list.Lines(), ElementsAre("one", "two"));
  EXPECT_EQ(ObjectAt(list, 0), 1);
}

TEST(StringListNotifications, ARefusedResortKeepsTheOldCaseRule) {
  TStringList list = SortedList(TDuplicates::dupAccept);
  for (const char* word : {"b", "B", "a"}) list.Add(word);
  list.SetOnChanging([] { throw std::runtime_error("refused"); });
  // The refused re-sort also keeps the case rule, so "A" still finds "a" at 0.
  EXPECT_THROW(list.SetCaseSensitive(true), std::runtime_error);
  EXPECT_FALSE(list.CaseSensitive());
  EXPECT_EQ(list.IndexOf("A"), 0);
}

TEST(StringListNotifications, EveryChangeIsAnnouncedBeforeAndAfter) {
  TStringList list;
  std::vector<std::string> events;
  list.SetOnChanging([&] { events.push_back("changing"); });
  list.SetOnChange([&] { events.push_back("changed " + std::to_string(list.Count())); });
  list.Add("b");
  list.Add("a");
  list.Sort();
  list.Clear();
  list.Clear();
  // Each change fires OnChanging before and OnChange after, the latter seeing the new count;
  // sorting fires once for both lines, and the second Clear on an empty list fires nothing.
  EXPECT_THAT(events, ElementsAre("changing", "changed 1", "changing", "changed 2", "changing", "changed 2",
                                  "changing", "changed 0"));
}

}  // namespace
}  // namespace runtime

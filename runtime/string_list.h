#pragma once
// A list of text lines, each with an optional object, that tells its holder
// before and after every change. The before-change handler may throw to
// refuse the change; the list is then left as it was.
//
// Lines compare without regard to case (ASCII letters folded to upper case,
// every other byte by its code) unless the list is case-sensitive (plain byte
// order). A sorted list keeps its lines in that order: Add inserts in place,
// and Duplicates says what an equal line does (dupAccept inserts it before
// the equal ones, dupIgnore leaves the list alone, dupError throws). Find
// always yields the first of equal lines.
//
// An object is any value (an index, a pointer, a shared owner); copying the
// list copies its objects.
#include <any>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  using Notification = std::function<void()>;

  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines);
  // Copies the lines, their objects and the list's rules; the handlers stay
  // with their list.
  TStringList(const TStringList& other);
  // Replaces lines and objects (one change); the rules stay.
  TStringList& operator=(const TStringList& other);

  std::size_t Count() const { return lines_.size(); }
  const std::string& operator[](std::size_t index) const { return lines_.at(index); }
  const std::vector<std::string>& Lines() const { return lines_; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

  const std::any& Objects(std::size_t index) const { return objects_.at(index); }
  void SetObject(std::size_t index, std::any object);

  // Appends, or inserts in order when sorted; returns the line's index (for
  // an ignored duplicate the index of the equal line).
  std::size_t Add(std::string line);
  std::size_t AddObject(std::string line, std::any object);
  // Inserts at `index`; not allowed on a sorted list.
  void Insert(std::size_t index, std::string line, std::any object = {});
  // Replaces a line's text; not allowed on a sorted list.
  void Set(std::size_t index, std::string line);
  void Delete(std::size_t index);
  void Clear();
  // Replaces lines and objects with those of `other` (one change); a sorted
  // list sorts them. Assign({"a", "b"}) sets lines without objects.
  void Assign(const TStringList& other);

  bool Sorted() const { return sorted_; }
  // Sorting an unsorted list sorts its lines (one change).
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const { return case_sensitive_; }
  // A sorted list is sorted again under the new rule.
  void SetCaseSensitive(bool case_sensitive);

  // The list's comparison: below 0, 0 or above 0.
  int CompareStrings(std::string_view a, std::string_view b) const;
  // Binary search of a sorted list: true when an equal line exists; `index`
  // receives the first equal line or the place where `line` would go.
  bool Find(std::string_view line, std::size_t& index) const;
  // The first equal line (Find when sorted, a walk otherwise), or -1.
  int IndexOf(std::string_view line) const;
  // Sorts the lines and their objects by the list's comparison (one change).
  void Sort();

  void SetOnChanging(Notification handler) { on_changing_ = std::move(handler); }
  void SetOnChange(Notification handler) { on_change_ = std::move(handler); }

 private:
  void Changing() const;
  void Changed() const;
  void CheckIndex(std::size_t index, std::size_t limit) const;
  void RequireUnsorted() const;
  void InsertItem(std::size_t index, std::string line, std::any object);
  void SortItems();

  std::vector<std::string> lines_;
  std::vector<std::any> objects_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  Notification on_changing_;
  Notification on_change_;
};

}  // namespace runtime

#pragma once
// A list of text lines, often "name=value" parameter lines, that tells its
// holder before and after every change. The before-change handler may throw
// to refuse the change; the list is then left as it was.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace runtime {

class TStringList {
 public:
  using Notification = std::function<void()>;

  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}
  // Copies the lines only; the handlers stay with their list.
  TStringList(const TStringList& other) : lines_(other.lines_) {}
  TStringList& operator=(const TStringList& other);

  std::size_t Count() const { return lines_.size(); }
  const std::string& operator[](std::size_t index) const { return lines_.at(index); }
  const std::vector<std::string>& Lines() const { return lines_; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

  void Add(std::string line);
  void Set(std::size_t index, std::string line);
  void Delete(std::size_t index);
  void Clear();
  // Replaces all lines at once (one change).
  void Assign(std::vector<std::string> lines);

  void SetOnChanging(Notification handler) { on_changing_ = std::move(handler); }
  void SetOnChange(Notification handler) { on_change_ = std::move(handler); }

 private:
  void Changing() const;
  void Changed() const;

  std::vector<std::string> lines_;
  Notification on_changing_;
  Notification on_change_;
};

}  // namespace runtime

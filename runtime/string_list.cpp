#include "runtime/string_list.h"

#include <stdexcept>

namespace runtime {

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) Assign(other.lines_);
  return *this;
}

void TStringList::Add(std::string line) {
  Changing();
  lines_.push_back(std::move(line));
  Changed();
}

void TStringList::Set(std::size_t index, std::string line) {
  if (index >= lines_.size()) throw std::out_of_range("List index out of bounds");
  Changing();
  lines_[index] = std::move(line);
  Changed();
}

void TStringList::Delete(std::size_t index) {
  if (index >= lines_.size()) throw std::out_of_range("List index out of bounds");
  Changing();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
}

void TStringList::Clear() {
  if (lines_.empty()) return;
  Changing();
  lines_.clear();
  Changed();
}

void TStringList::Assign(std::vector<std::string> lines) {
  Changing();
  lines_ = std::move(lines);
  Changed();
}

void TStringList::Changing() const {
  if (on_changing_) on_changing_();
}

void TStringList::Changed() const {
  if (on_change_) on_change_();
}

}  // namespace runtime

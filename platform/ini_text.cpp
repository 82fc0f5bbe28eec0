/*
 * Parses INI text into lines and answers lookups and edits on them. The constructor sets a UTF-8
 * byte-order mark aside and splits at "\n". Every query scans the lines again through HeaderName
 * and KeyLine, so no index has to be kept in step with edits. SetValue and EraseSection change
 * lines_ in place, and Content joins them again.
 */
#include "platform/ini_text.h"

#include "platform/ascii_case.h"

namespace platform {

namespace {

// Drops the "\r" that a CR LF file leaves on each line, so parsing sees the same text either way
// while the stored line keeps it.
std::string_view Body(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A line is a header only when its trimmed text starts with "[" and holds a "]": "[a]b]" names
// "a]b", while "[a" is no header and so stays inside the section above it.
std::optional<std::string_view> HeaderName(std::string_view line) {
  std::string_view text = Trim(Body(line));
  if (text.empty() || text.front() != '[') return std::nullopt;
  const std::size_t close = text.rfind(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  return text.substr(1, close - 1);
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

// Comments and header-like lines are never keys, and a line without "=" is kept as it is. Only the
// first "=" splits, so " k = a=b " gives key "k" and value "a=b".
std::optional<Entry> KeyLine(std::string_view line) {
  std::string_view text = Trim(Body(line));
  if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') {
    return std::nullopt;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

}  // namespace

IniText::IniText(std::string_view content) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (content.starts_with(kByteOrderMark)) {
    mark_ = kByteOrderMark;
    content.remove_prefix(kByteOrderMark.size());
  }
  // A final "\n" adds no empty line, so "a\n" and "a" both give one line; Content then ends every
  // line, the last included, in "\n".
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    lines_.emplace_back(content.substr(0, end));
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
  }
}

std::string IniText::Content() const {
  std::string content = mark_;
  for (const std::string& line : lines_) content.append(line).push_back('\n');
  return content;
}

std::optional<IniText::Span> IniText::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = HeaderName(lines_[i]);
    if (!name || !EqualIgnoringCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !HeaderName(lines_[end])) ++end;
    return Span{i, end};
  }
  return std::nullopt;
}

// The key asked for is trimmed before comparing, as SetValue trims the key it writes, so " k"
// finds "k".
std::optional<std::size_t> IniText::FindKey(const Span& span, std::string_view key) const {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    const auto entry = KeyLine(lines_[i]);
    if (entry && EqualIgnoringCase(entry->key, Trim(key))) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto line = FindKey(*span, key);
  if (!line) return std::nullopt;
  return std::string(KeyLine(lines_[*line])->value);
}

bool IniText::HasKeys(std::string_view section) const {
  const auto span = FindSection(section);
  if (!span) return false;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (KeyLine(lines_[i])) return true;
  }
  return false;
}

std::vector<std::string> IniText::SectionNames() const {
  std::vector<std::string> names;
  for (const std::string& line : lines_) {
    if (const auto name = HeaderName(line)) names.emplace_back(*name);
  }
  return names;
}

std::optional<std::string> IniText::SpelledSectionName(std::string_view section) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  return std::string(*HeaderName(lines_[span->header]));
}

std::string IniText::NewLine(std::string text) const {
  // Only the first line decides the line ending; an empty text gets plain "\n" lines.
  if (!lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r') text.push_back('\r');
  return text;
}

void IniText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string entry = NewLine(std::string(Trim(key)) + "=" + std::string(value));
  const auto span = FindSection(section);
  if (!span) {
    lines_.push_back(NewLine("[" + std::string(section) + "]"));
    lines_.push_back(std::move(entry));
    return;
  }
  if (const auto line = FindKey(*span, key)) {
    lines_[*line] = std::move(entry);
    return;
  }
  // New keys go after the section's last key, not at its end, so blank and comment lines closing
  // the section stay just before the next header. With "[s]", "a=1", "", "[t]" the entry lands at
  // index 2; a section without keys gets it right after its header.
  std::size_t after = span->header;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (KeyLine(lines_[i])) after = i;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), std::move(entry));
}

// Only the first section of that name goes, so a later header of the same name becomes the one
// that counts.
bool IniText::EraseSection(std::string_view section) {
  const auto span = FindSection(section);
  if (!span) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
  return true;
}

}  // namespace platform

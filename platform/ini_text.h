#pragma once
// The lines of an INI file and the edits that IniFile makes to them. Lines are
// held without their "\n"; a line of a CR LF file keeps its "\r", and lines we
// add follow the file's first line in that. A leading UTF-8 byte-order mark is
// kept aside and written back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniText {
 public:
  explicit IniText(std::string_view content);

  // The content with every line ending in "\n".
  std::string Content() const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  bool HasKeys(std::string_view section) const;
  std::vector<std::string> SectionNames() const;
  // The name of the section that section finds, as its header spells it.
  std::optional<std::string> SpelledSectionName(std::string_view section) const;

  // Replaces the key's line, or adds it after the section's last key, or adds
  // the section at the end.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Returns false when there was no such section.
  bool EraseSection(std::string_view section);

 private:
  struct Span {
    std::size_t header;
    std::size_t end;  // the next header, or the end of the file
  };
  std::optional<Span> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(const Span& span, std::string_view key) const;
  std::string NewLine(std::string text) const;

  std::string mark_;
  std::vector<std::string> lines_;
};

}  // namespace platform

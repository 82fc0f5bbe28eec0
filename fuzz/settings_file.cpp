// The settings-file reader and writer on arbitrary file contents.
//
// Input: section, key and value of one write, each ended by a 0x01 byte, then
// the file's bytes. The write must be refused (and leave the file as it was)
// exactly for a name or value that a line cannot hold; otherwise the value
// reads back as written (without its surrounding blanks, at most 2047
// characters), the file changes in that one place only, and every other value
// and every section reads as before.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/ascii_case.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr size_t kProbes = 8;

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

// The names and values that no line of the file can hold as the write's own.
bool MustRefuse(const std::string& section, const std::string& key, const std::string& value) {
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) return true;
  const std::string_view name = Trim(key);
  return name.empty() || key.find('=') != std::string::npos || name.front() == ';' || name.front() == '#' ||
         name.front() == '[';
}

// The file's lines without their line breaks; a last line break is optional.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
  }
  return lines;
}

// Up to kProbes names, each once (without regard to case).
void AddProbe(std::vector<std::string>& probes, std::string_view name) {
  if (probes.size() >= kProbes) return;
  for (const std::string& probe : probes)
    if (platform::EqualIgnoringCase(probe, name)) return;
  probes.emplace_back(name);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testsupport::ScratchFolder folder;
  static const std::string path = (folder.Path() / "vardeck.ini").string();

  fuzz::FuzzInput input(data, size);
  const std::string section = input.Field('\x01');
  const std::string key = input.Field('\x01');
  const std::string value = input.Field('\x01');
  const std::string before = input.TakeRest();
  WriteFile(path, before);

  const platform::IniFile file(path);
  const bool written = file.Write(section, key, value);
  const std::string after = ReadFile(path);
  FUZZ_CHECK(written != MustRefuse(section, key, value));
  if (!written) {
    FUZZ_CHECK(after == before);
    return 0;
  }

  std::string expected(Trim(value));
  if (expected.size() > platform::IniValueLimit) expected.resize(platform::IniValueLimit);
  FUZZ_CHECK(file.Read(section, key, "\n") == expected);
  FUZZ_CHECK(file.SectionExists(section));

  // One line replaced, one key line added, or a section header and its key
  // line added: the lines before and after that place are the old ones.
  const auto old_lines = Lines(before);
  const auto new_lines = Lines(after);
  size_t head = 0;
  while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head]) ++head;
  size_t tail = 0;
  while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
         old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail])
    ++tail;
  FUZZ_CHECK(old_lines.size() - head - tail <= 1);
  FUZZ_CHECK(new_lines.size() - head - tail <= 2);

  const platform::IniText old_text(before);
  const platform::IniText new_text(after);
  auto old_sections = old_text.SectionNames();
  auto new_sections = new_text.SectionNames();
  if (new_sections.size() == old_sections.size() + 1) {
    FUZZ_CHECK(new_sections.back() == section);
    new_sections.pop_back();
  }
  FUZZ_CHECK(new_sections == old_sections);

  std::vector<std::string> sections;
  for (const std::string& name : old_sections) AddProbe(sections, name);
  std::vector<std::string> keys;
  for (std::string_view line : old_lines) {
    const size_t equals = line.find('=');
    if (equals != line.npos) AddProbe(keys, Trim(line.substr(0, equals)));
  }
  for (const std::string& probe_section : sections) {
    for (const std::string& probe_key : keys) {
      if (platform::EqualIgnoringCase(probe_section, section) &&
          platform::EqualIgnoringCase(Trim(probe_key), Trim(key)))
        continue;
      FUZZ_CHECK(new_text.Value(probe_section, probe_key) == old_text.Value(probe_section, probe_key));
    }
  }
  return 0;
}

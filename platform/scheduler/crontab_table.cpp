/*
 * Splits a crontab into an ordered list of segments: runs of foreign lines and marked work-item
 * blocks, each keeping its exact text. As a result Text rebuilds the input byte for byte until Put
 * or Remove changes a block. The constructor walks the lines once, and open_block holds the name
 * of the block being read. Find, Names and FindSegment look only at segments that carry an entry.
 */
#include "platform/scheduler/crontab_table.h"

#include <algorithm>

#include "platform/scheduler/scheduler_error.h"
#include "platform/scheduler/work_item_block.h"

namespace platform {

namespace {

// The text's lines, each with its line break (the last may have none).
std::vector<std::string_view> Lines(std::string_view text) {
  // Each piece keeps its "\n", e.g. "a\nb" gives "a\n" and "b", so joining the pieces gives the
  // text back exactly.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string_view WithoutLineBreak(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  return line;
}

[[noreturn]] void Unreadable(const std::string& why) { throw SchedulerError("The crontab cannot be read: " + why); }

}  // namespace

CrontabTable::CrontabTable(std::string_view text) {
  std::optional<std::string> open_block;
  std::string block_text;
  std::vector<std::string_view> block_lines;
  std::string foreign;

  for (std::string_view line : Lines(text)) {
    // Markers are read without the line break. A marker with a damaged name throws from
    // ReadBlockMarker.
    std::optional<BlockMarker> marker = ReadBlockMarker(WithoutLineBreak(line));
    if (!open_block) {
      if (!marker) {
        foreign += line;
        continue;
      }
      if (!marker->begins) Unreadable("an end line without its work item: \"" + marker->name + "\"");
      // Find sees only blocks already closed, and names compare as SameWorkItemName says, so "x"
      // and "X.job" clash.
      if (Find(marker->name)) Unreadable("it holds two work items named \"" + marker->name + "\"");
      // The foreign text gathered so far becomes its own segment before the block starts, which
      // keeps the crontab's order.
      if (!foreign.empty()) segments_.push_back(Segment{std::move(foreign), std::nullopt});
      foreign.clear();
      open_block = marker->name;
      block_text = line;
      block_lines.clear();
      continue;
    }
    // Marker lines go into block_text but not into block_lines, so the parser gets only the lines
    // between the markers.
    block_text += line;
    if (!marker) {
      block_lines.push_back(WithoutLineBreak(line));
      continue;
    }
    // A begin line inside an open block, or an end line of another name, means the open block
    // never ended.
    if (marker->begins || marker->name != *open_block) {
      Unreadable("the work item \"" + *open_block + "\" has no end line");
    }
    // A parse fault does not throw: the block is kept with its fault so it can still be listed,
    // replaced or removed.
    ParsedBlock parsed = ParseWorkItemBlock(*open_block, block_lines);
    segments_.push_back(
        Segment{std::move(block_text), TableEntry{*open_block, std::move(parsed.item), std::move(parsed.fault)}});
    open_block.reset();
  }
  // Text that ends inside a block makes the whole table unreadable.
  if (open_block) Unreadable("the work item \"" + *open_block + "\" has no end line");
  if (!foreign.empty()) segments_.push_back(Segment{std::move(foreign), std::nullopt});
}

std::vector<std::string> CrontabTable::Names() const {
  std::vector<std::string> names;
  for (const Segment& segment : segments_) {
    if (segment.entry) names.push_back(segment.entry->name);
  }
  return names;
}

const TableEntry* CrontabTable::Find(const std::string& name) const {
  for (const Segment& segment : segments_) {
    if (segment.entry && SameWorkItemName(segment.entry->name, name)) return &*segment.entry;
  }
  return nullptr;
}

std::vector<CrontabTable::Segment>::iterator CrontabTable::FindSegment(const std::string& name) {
  return std::ranges::find_if(
      segments_, [&](const Segment& segment) { return segment.entry && SameWorkItemName(segment.entry->name, name); });
}

void CrontabTable::Put(const WorkItem& item) {
  // The block's text is rendered anew from the item, so a replaced block keeps none of its old
  // bytes.
  Segment block{RenderWorkItemBlock(item), TableEntry{item.name, item, {}}};
  auto found = FindSegment(item.name);
  if (found != segments_.end()) {
    *found = std::move(block);
    return;
  }
  // This keeps a last line that has no break from running into the new begin line, which would
  // then not read as a marker.
  if (!segments_.empty() && !segments_.back().text.ends_with('\n')) segments_.back().text += '\n';
  segments_.push_back(std::move(block));
}

bool CrontabTable::Remove(const std::string& name) {
  auto found = FindSegment(name);
  if (found == segments_.end()) return false;
  segments_.erase(found);
  return true;
}

std::string CrontabTable::Text() const {
  std::string text;
  for (const Segment& segment : segments_) text += segment.text;
  return text;
}

}  // namespace platform

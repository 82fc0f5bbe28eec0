// The crontab reader, our work-item blocks and the round trip through our
// writer, on arbitrary crontab text.
//
// Input: the parameters of a work item (a task name, any bytes), ended by a
// 0x01 byte, then the crontab's text. A table that cannot be read raises
// SchedulerError and nothing else. A readable table names each work item
// once; storing a work item replaces its block or appends one, removing one
// cuts its block out, and every other byte of the table stays as it was; the
// stored item reads back as it was stored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/scheduler/crontab_table.h"
#include "platform/scheduler/scheduler_error.h"
#include "platform/scheduler/work_item.h"
#include "platform/scheduler/work_item_block.h"

namespace {

constexpr size_t kItemsTried = 4;
constexpr std::string_view kBegin = "# BEGIN Vardeck work item: ";

size_t CommonPrefix(std::string_view a, std::string_view b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

size_t CommonSuffix(std::string_view a, std::string_view b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

platform::WorkItem TaskItem(const std::string& parameters) {
  platform::WorkItem item;
  item.name = "Vardeck - " + parameters + ".job";
  item.application = "/usr/local/bin/vardeck";
  item.parameters = parameters;
  item.working_directory = "/usr/local/bin/";
  item.comment = "Backup task for database: employee";
  item.trigger = {platform::TASK_MONDAY | platform::TASK_WEDNESDAY | platform::TASK_FRIDAY, 8, 0, 2026, 12, 12};
  return item;
}

// Stores item in a copy of table and checks the text and what reads back.
void CheckPut(const platform::CrontabTable& table, const std::string& text, const platform::WorkItem& item) {
  platform::CrontabTable changed = table;
  changed.Put(item);
  const std::string after = changed.Text();
  const std::string block = platform::RenderWorkItemBlock(item);
  const auto old_names = table.Names();

  const size_t at = after.find(block);
  FUZZ_CHECK(at != std::string::npos);
  const std::string_view before_block = std::string_view(after).substr(0, at);
  const std::string_view after_block = std::string_view(after).substr(at + block.size());
  if (table.Find(item.name)) {
    FUZZ_CHECK(before_block.size() + after_block.size() <= text.size());
    FUZZ_CHECK(std::string_view(text).starts_with(before_block) && std::string_view(text).ends_with(after_block));
    FUZZ_CHECK(text.substr(before_block.size()).starts_with(kBegin));
  } else {
    const bool needs_break = !text.empty() && !text.ends_with('\n');
    FUZZ_CHECK(after == text + (needs_break ? "\n" : "") + block);
  }

  const platform::CrontabTable reread(after);
  const platform::TableEntry* entry = reread.Find(item.name);
  FUZZ_CHECK(entry != nullptr && entry->item && *entry->item == item);
  const auto new_names = reread.Names();
  FUZZ_CHECK(new_names.size() == old_names.size() + (table.Find(item.name) ? 0 : 1));
  for (size_t i = 0; i < old_names.size(); ++i)
    FUZZ_CHECK(platform::SameWorkItemName(old_names[i], new_names[i]));
}

void CheckRemove(const platform::CrontabTable& table, const std::string& text, const std::string& name) {
  platform::CrontabTable changed = table;
  FUZZ_CHECK(changed.Remove(name));
  const std::string after = changed.Text();
  FUZZ_CHECK(after.size() < text.size());
  FUZZ_CHECK(CommonPrefix(text, after) + CommonSuffix(text, after) >= after.size());
  const platform::CrontabTable reread(after);
  FUZZ_CHECK(reread.Find(name) == nullptr);
  FUZZ_CHECK(reread.Names().size() + 1 == table.Names().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::string parameters = input.Field('\x01');
  const std::string text = input.TakeRest();

  std::optional<platform::CrontabTable> table;
  try {
    table.emplace(text);
  } catch (const platform::SchedulerError&) {
    return 0;
  }
  FUZZ_CHECK(table->Text() == text);

  const auto names = table->Names();
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j) FUZZ_CHECK(!platform::SameWorkItemName(names[i], names[j]));

  const platform::WorkItem item = TaskItem(parameters);
  if (platform::WorkItemFault(item).empty()) CheckPut(*table, text, item);
  for (size_t i = 0; i < names.size() && i < kItemsTried; ++i) {
    const platform::TableEntry* entry = table->Find(names[i]);
    FUZZ_CHECK(entry != nullptr);
    if (entry->item) CheckPut(*table, text, *entry->item);
    CheckRemove(*table, text, names[i]);
  }
  return 0;
}

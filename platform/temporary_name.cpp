/*
 * Makes and recognizes temporary names of the form stem + marker + six characters from kLetters.
 * WithRandomSuffix fills the suffix from a per-thread engine. IsTemporaryName and
 * TemporaryNameStem take such names apart again. ForEachTemporaryName walks a folder, filters
 * entries with the caller's stem test and hands each full path to found.
 */
#include "platform/temporary_name.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <random>

namespace platform {

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string WithRandomSuffix(const std::string& pattern) {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string name = pattern;
  if (!name.ends_with(kRandomSuffix)) name += kRandomSuffix;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  // Only the last six characters are overwritten, so "a-XXXXXX" keeps "a-" and gets six random
  // characters.
  for (std::size_t i = name.size() - kRandomSuffix.size(); i < name.size(); ++i) name[i] = kLetters[pick(engine)];
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view marker) {
  // The name must be longer than marker plus suffix, so the stem has at least one character: with
  // marker ".tmp", a 10-character name such as ".tmpAB12cd" is refused.
  if (name.size() <= marker.size() + kRandomSuffix.size()) return false;
  const std::string_view random = name.substr(name.size() - kRandomSuffix.size());
  return name.substr(0, name.size() - random.size()).ends_with(marker) &&
         std::all_of(random.begin(), random.end(), [](char c) { return kLetters.find(c) != std::string_view::npos; });
}

std::string_view TemporaryNameStem(std::string_view name, std::string_view marker) {
  // Precondition: the name passed IsTemporaryName with the same marker, so its length covers the
  // marker and the suffix.
  return name.substr(0, name.size() - marker.size() - kRandomSuffix.size());
}

void ForEachTemporaryName(const std::string& folder, std::string_view marker,
                          const std::function<bool(std::string_view stem)>& stem_is_ours,
                          const std::function<void(const std::string& path)>& found) {
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries) return;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name = entry->d_name;
    // readdir also yields "." and "..", which are too short to pass.
    if (!IsTemporaryName(name, marker)) continue;
    // An empty stem_is_ours accepts every stem.
    if (stem_is_ours && !stem_is_ours(TemporaryNameStem(name, marker))) continue;
    found(folder + "/" + entry->d_name);
  }
}

}  // namespace platform

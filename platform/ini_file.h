#pragma once
// An INI file read and written one value at a time, with the observable rules
// of the classic profile functions:
// - "[name]" opens a section (the name runs to the last "]" on the line);
//   "key=value" lines belong to it; blanks around keys and values are dropped;
//   lines starting with ";" or "#" and lines we do not understand are kept
//   as they are.
// - Section and key names match without regard to ASCII case; the first
//   section (and the first key in it) of a name is the one that counts.
// - A value reads as at most IniValueLimit characters; a missing file,
//   section or key reads as the default.
// - A section counts as existing only when it holds at least one key.
// Every call reads the whole file, under a shared flock of the file. Every
// write rewrites it through a temporary file in the same folder that is
// renamed over the old one, with the read-modify-write under an exclusive
// flock of the file, so concurrent writers in any process keep each other's
// values and a writer that dies leaves the old file whole. Anyone who may
// read the file can lock it too, so no call waits for the lock without end:
// a read waits at most IniReadLockWait and then reads without it (no writer
// of ours writes while another holds the lock), a write waits at most
// IniWriteLockWait and then raises IniFileLocked, naming who holds the lock.
// Once the process received a termination signal neither waits (see
// platform/file_lock.h): the read goes on without the lock, the write fails
// with EINTR. A file whose lock another process kept through a whole wait is waited for
// no more by this process until its lock has been taken again; a write first
// removes the temporary files of this file that killed writers left. When
// the folder takes no new file (no write permission) but the file itself can
// be written, the file is overwritten in place under the same lock instead,
// so readers still see it whole; a writer that dies in it may leave it cut
// short. A new file is created with mode 0600; a rewrite keeps the mode and
// owner of the old file. Writes return false on failure, with errno telling
// why (EINVAL for a name or value that a line cannot hold, EFBIG for a file
// that would grow beyond IniFileSizeLimit).
// A file that is neither a regular file nor a folder (a pipe, a socket, a
// device; a link is followed) or that holds more than IniFileSizeLimit bytes
// is no INI file: every call raises IniFileRefused at once, without waiting on
// it or reading it. (A folder in the file's place fails writes with EISDIR
// and reads as a missing file.)
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_text.h"

namespace platform {

inline constexpr std::size_t IniValueLimit = 2047;
// Far above what any settings file holds (a task takes some kilobytes).
inline constexpr std::size_t IniFileSizeLimit = 4 << 20;
// Writers hold the lock for a moment: far longer means a holder that does not
// write, another user perhaps.
inline constexpr std::chrono::milliseconds IniReadLockWait(2000);
inline constexpr std::chrono::milliseconds IniWriteLockWait(10000);

// Why a file is no INI file: Reason() is "it is not a regular file" or "it is
// larger than 4 MiB"; the message names the file.
class IniFileRefused : public std::runtime_error {
 public:
  IniFileRefused(const std::string& path, std::string reason);
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// The values of an INI file as read at one moment, by the rules above: for
// reading many values with one reading of the file.
// A write that could not have the file's lock: Reason() is "its lock is held
// by process 4242 ("flock") of user "mallory"" (or "by another process");
// the message names the file.
class IniFileLocked : public std::runtime_error {
 public:
  IniFileLocked(const std::string& path, const std::string& holders);
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

class IniValues {
 public:
  explicit IniValues(std::string_view content);

  std::string Read(const std::string& section, const std::string& key, const std::string& default_value = {}) const;
  bool SectionExists(const std::string& section) const;
  std::vector<std::string> SectionNames() const;
  // The name of the section that section finds (its first header of that
  // name, whatever the case), as the file spells it; empty when there is none.
  std::string SpelledSectionName(const std::string& section) const;

 private:
  IniText text_;
};

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }

  // Every value of the file, read once; a missing file has none.
  IniValues ReadAll() const;

  // The value of key in section, or default_value when either is missing.
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& default_value = {}) const;
  // Sets key in section to value, creating the file and the section when missing.
  // Refuses (false) a line break in any argument, an empty key, one holding
  // "=" and one beginning with ";", "#" or "[" (a comment or section header).
  // Raises IniFileLocked when the file's lock cannot be had (so does
  // EraseSection).
  bool Write(const std::string& section, const std::string& key, const std::string& value) const;
  // Removes the section's header and every line up to the next section.
  // A missing file or section is success and leaves the file untouched.
  bool EraseSection(const std::string& section) const;
  // True when Write could change the file: the file (created empty when
  // missing) can be opened for writing and takes locks; a lock that another
  // holds does not count against it, nor is it waited for. Changes no line
  // of the file. False with errno telling why.
  bool CanWrite() const;
  // The names of every section header in file order, keyless ones included.
  std::vector<std::string> SectionNames() const;
  // True when the section exists and holds at least one key.
  bool SectionExists(const std::string& section) const;

 private:
  std::string path_;
};

}  // namespace platform

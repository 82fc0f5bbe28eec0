#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

NameHolds WhatNameHolds(const std::string& path, const FileDescriptor& file, bool follow_links) {
  struct stat held {};
  struct stat named {};
  if (::fstat(file.Get(), &held) != 0) return NameHolds::Unknown;
  if ((follow_links ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) != 0) return errno == ENOENT ? NameHolds::Nothing : NameHolds::Unknown;
  if (S_ISLNK(named.st_mode)) return NameHolds::SymbolicLink;
  if (!S_ISREG(named.st_mode)) return NameHolds::NotAFile;
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return NameHolds::AnotherFile;
  return NameHolds::TheFile;
}

}  // namespace platform

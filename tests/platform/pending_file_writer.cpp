// Writes a pending file as a program of its own: creates it for the final
// path argv[1] under the temporary pattern argv[2], writes its own process id
// into it, prints the temporary path and, once its input ends, commits the
// file and prints "committed" (or why not).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/pending_file.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  platform::PendingFile file(argv[1], argv[2]);
  if (!file.Valid() || !file.File().WriteAll(std::to_string(::getpid()))) return 1;
  std::cout << file.TemporaryPath() << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  std::cout << (file.Commit(false) ? "committed" : std::strerror(errno)) << std::endl;
  return 0;
}

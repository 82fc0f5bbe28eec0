// Takes the named lock given as its argument, prints "owned" or "held", and
// keeps it until its input ends or it is killed.
#include <iostream>
#include <string>

#include "platform/named_lock.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::NamedLock lock(argv[1]);
  std::cout << (lock.Owned() ? "owned" : "held") << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}

#pragma once
// The error of the scheduler layer: a crontab that cannot be read or
// installed, a work item that is missing, unreadable or cannot be saved.
// Its text says what went wrong; the crontab command's own text is quoted.
#include <stdexcept>

namespace platform {

class SchedulerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform

#pragma once
// A throwaway system user for tests of the crontab, so that no test touches
// a real user's crontab and tests may run side by side, and for tests that
// run the program as a user other than root: created with useradd under a
// name unique to this process (and to its tag), with a private group of the
// same name, removed with its crontab and that group at the end. Needs root
// rights (the tests run as root).
#include <string>

namespace testsupport {

class CrontabUser {
 public:
  // home is the home folder that the user database names for the user; the
  // test makes it when it needs one.
  // `tag` tells the users of one process apart; also_in_group names a group
  // that lists the user as a member.
  explicit CrontabUser(const std::string& home = "/nonexistent", const std::string& tag = "",
                       const std::string& also_in_group = "");
  ~CrontabUser();
  CrontabUser(const CrontabUser&) = delete;
  CrontabUser& operator=(const CrontabUser&) = delete;

  const std::string& Name() const { return name_; }

  // The user's crontab byte for byte as cron reads it, from cron's spool
  // folder without the header that the crontab command writes; empty when
  // there is none. ("crontab -l" would show a carriage return or a backspace
  // as "\r" or "\b".)
  std::string Crontab() const;

  // Installs text as the user's crontab with "crontab -"; throws when refused.
  void Install(const std::string& text) const;

 private:
  std::string name_;
};

}  // namespace testsupport

#pragma once
// The SMTP server of the mail tests (smtp_peer.py, aiosmtpd) on a loopback
// address of its own, and what it received.
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {

struct SmtpPeerOptions {
  std::vector<std::string> listen = {};  // "25=plain", "587=starttls", "25=refuse-slowly"
  std::vector<int> closed = {};          // ports that refuse connections
  std::string auth = {};                 // offered mechanisms: "LOGIN,PLAIN", "PLAIN", ""
  std::string user = "mailer";
  std::string password = "s3cret";
};

// One message as the server recorded it.
struct ReceivedMail {
  std::multimap<std::string, std::string> fields;  // see smtp_peer.py
  std::vector<std::string> parts;                  // decoded part bodies, in order

  // The first value of key, empty when missing.
  std::string Field(const std::string& key) const;
  // Every value of key, in order.
  std::vector<std::string> All(const std::string& key) const;
};

class SmtpPeer {
 public:
  explicit SmtpPeer(const SmtpPeerOptions& options);

  const std::string& Address() const { return address_; }
  // Every message received so far, in order.
  std::vector<ReceivedMail> Messages() const;
  // The server's event lines so far ("connect 25", "auth 587 LOGIN", ...).
  std::vector<std::string> Events() const;

 private:
  ScratchFolder folder_;
  ChildProcess process_;
  std::string address_;
};

}  // namespace testsupport

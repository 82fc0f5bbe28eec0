/*
 * Starts the Python SMTP server script in a scratch folder and reads back what it stored there.
 * The constructor waits for its "ready" line, which carries the address. Messages rebuilds each
 * mail from its numbered summary and part files, and Events reads the event log; both reread the
 * folder on every call.
 */
#include "tests/app/support/smtp_peer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::vector<std::string> Arguments(const std::filesystem::path& folder,
                                   const SmtpPeerOptions& options) {
  std::vector<std::string> argv = {VARDECK_SYSTEM_PYTHON, VARDECK_SMTP_PEER, "--folder",
                                   folder.string(),       "--auth",          options.auth,
                                   "--user",              options.user,      "--password",
                                   options.password};
  // Each listen entry and closed port becomes its own option pair, so the server sees the flag
  // once per value.
  for (const std::string& listen : options.listen) argv.insert(argv.end(), {"--listen", listen});
  for (int port : options.closed) argv.insert(argv.end(), {"--closed", std::to_string(port)});
  return argv;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string ReceivedMail::Field(const std::string& key) const {
  auto found = fields.find(key);
  return found == fields.end() ? std::string() : found->second;
}

std::vector<std::string> ReceivedMail::All(const std::string& key) const {
  std::vector<std::string> values;
  auto [first, last] = fields.equal_range(key);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

// folder_ is declared before process_, so the folder already exists when its path is passed to the
// server.
SmtpPeer::SmtpPeer(const SmtpPeerOptions& options)
    : process_(Arguments(folder_.Path(), options)) {
  std::string line = process_.ReadLine();
  if (line.rfind("ready ", 0) != 0) throw std::runtime_error("the SMTP peer did not start: " + line);
  // Whatever follows the six characters of "ready " is kept as the address.
  address_ = line.substr(6);
}

std::vector<ReceivedMail> SmtpPeer::Messages() const {
  std::vector<ReceivedMail> messages;
  // Messages are numbered from 1 and read until the first missing summary, so a gap hides every
  // later message.
  for (int n = 1;; ++n) {
    std::filesystem::path summary = folder_.Path() / ("msg-" + std::to_string(n) + ".txt");
    if (!std::filesystem::exists(summary)) break;
    ReceivedMail mail;
    std::istringstream lines(FileText(summary));
    std::string line;
    while (std::getline(lines, line)) {
      size_t equals = line.find('=');
      // The multimap keeps repeated keys in file order, which All relies on; lines without '=' are
      // dropped.
      if (equals != std::string::npos) mail.fields.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    // std::stoi throws when the summary has no "parts" line, since Field then returns an empty
    // string.
    int parts = std::stoi(mail.Field("parts"));
    for (int k = 1; k <= parts; ++k)
      mail.parts.push_back(FileText(folder_.Path() / ("msg-" + std::to_string(n) + ".part" + std::to_string(k))));
    messages.push_back(std::move(mail));
  }
  return messages;
}

std::vector<std::string> SmtpPeer::Events() const {
  std::vector<std::string> events;
  // A missing log reads as empty text, so this yields no events.
  std::istringstream lines(FileText(folder_.Path() / "events.log"));
  std::string line;
  while (std::getline(lines, line)) events.push_back(line);
  return events;
}

}  // namespace testsupport

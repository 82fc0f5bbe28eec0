#pragma once
// One SMTP conversation: connect, optionally switch to TLS, optionally log
// in, hand over one message, disconnect. Built on libcurl.
#include <optional>
#include <string>
#include <vector>

#include "app/mail/mail_attachment.h"

namespace app {

// A message ready for delivery.
struct MailContent {
  std::string sender;                   // mailbox for MAIL FROM (may be empty)
  std::vector<std::string> recipients;  // mailboxes for RCPT TO
  std::vector<std::string> headers;     // complete "Name: value" lines
  std::optional<std::string> text;      // UTF-8 body, lines ending in CR LF; none: no text
  std::optional<MailAttachment> attachment;  // none: a message without attachment
};

// Where and how to deliver.
struct SmtpEndpoint {
  std::string host;
  long port = 25;
  // STARTTLS after the greeting when the server offers it (TLS 1.0 or later,
  // certificates not checked); a server that does not offer it is spoken to
  // in plain text.
  bool starttls = false;
  // AUTH LOGIN with these, used only when the server lists LOGIN among its
  // AUTH mechanisms; an empty user means no authentication.
  std::string user{};
  std::string password{};
  // A server that does not answer ends the attempt with an error: the
  // connection and the server's greeting may take at most connect_timeout
  // seconds, and each later reply of the server, like any stretch of the
  // transfer, at most stall_limit seconds.
  long connect_timeout = 30;
  long stall_limit = 60;
};

// Delivers content: "text/plain" in UTF-8 without an attachment,
// "multipart/mixed" with the text part (when there is one) first and the
// attachment second. Throws std::runtime_error with the mail library's
// description of what failed, or "No recipients" when there is none.
void DeliverMail(const SmtpEndpoint& endpoint, const MailContent& content);

}  // namespace app

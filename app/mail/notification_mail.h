#pragma once
// Mail: SMTP delivery, the texts and addresses of a message, the failure mail
// of a backup run and a task's test mail. Stands on tasks and common.
//
// Failure and test mail: one message to a task's recipients, tried first on
// port 25 and then on port 587, each time over STARTTLS when the server
// offers it (and in plain SMTP when it does not), so that a login never
// crosses the network in clear where the server could have protected it.
#include <optional>
#include <string>
#include <vector>

#include "app/mail/mail_attachment.h"

namespace app {

// Sends one message to host. recipients is a comma-separated address list and
// from one address with an optional display name, both in the system's 8-bit
// code page (converted to UTF-8); body lines become the "text/plain" part
// (none when body is empty); an attachment goes under its file name, making
// the message "multipart/mixed" with the text first. A non-empty user logs
// in with AUTH LOGIN where the server offers it. When the attempt on port 25
// fails with message M1 and the one on port 587 with M2, throws
// std::runtime_error with M1, CR LF, "TLS error: ", M2.
void SendNotificationMail(const std::string& host, const std::string& user,
                          const std::string& password, const std::optional<MailAttachment>& attachment,
                          const std::vector<std::string>& body, const std::string& recipients,
                          const std::string& from, const std::string& subject);

}  // namespace app

/*
 * Sends a notification mail. BuildContent shapes the sender, recipients, headers and body into
 * MailContent using the mail_text and mail_address helpers. SendNotificationMail hands the content
 * to DeliverMail on port 25, then on port 587. When both attempts fail it raises one error that
 * carries both failure messages.
 */
#include "app/mail/notification_mail.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "app/mail/mail_address.h"
#include "app/mail/mail_text.h"
#include "app/mail/smtp_delivery.h"

namespace app {

namespace {

// The current time as a mail date ("Mon, 15 Jan 2024 14:30:05 +0100"),
// independent of the locale.
std::string MailDate() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = ::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC. For example, -19800 becomes -330 minutes and prints as
  // "-0530".
  long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

MailContent BuildContent(const std::optional<MailAttachment>& attachment, const std::vector<std::string>& body,
                         const std::string& recipients, const std::string& from,
                         const std::string& subject) {
  MailContent content;
  std::string sender = HeaderValue(AnsiToUtf8(from));
  // The envelope sender is the bare mailbox, while the From header keeps the whole text, display
  // name included.
  content.sender = MailboxOf(sender);
  std::string to;
  for (const std::string& entry : SplitAddressList(HeaderValue(AnsiToUtf8(recipients)))) {
    content.recipients.push_back(MailboxOf(entry));
    // Each mailbox goes to the envelope list, while the To header keeps the entries as typed,
    // joined by ", ".
    to += (to.empty() ? "" : ", ") + entry;
  }
  content.headers = {"Date: " + MailDate(), "From: " + sender, "To: " + to,
                     "Subject: " + HeaderValue(subject)};
  if (!body.empty()) {
    std::string text;
    // Each line becomes UTF-8 with its inner breaks as CR LF and is ended with CR LF. An empty
    // body leaves content.text untouched.
    for (const std::string& line : body) text += WithCrLf(AnsiToUtf8(line)) + "\r\n";
    content.text = text;
  }
  content.attachment = attachment;
  return content;
}

}  // namespace

void SendNotificationMail(const std::string& host, const std::string& user,
                          const std::string& password, const std::optional<MailAttachment>& attachment,
                          const std::vector<std::string>& body, const std::string& recipients,
                          const std::string& from, const std::string& subject) {
  MailContent content = BuildContent(attachment, body, recipients, from, subject);
  std::string first_error;
  try {
    DeliverMail({host, 25, true, user, password}, content);
    return;
  } catch (const std::exception& error) {
    first_error = error.what();
  }
  try {
    // Port 587 is tried only after the attempt on port 25 has failed.
    DeliverMail({host, 587, true, user, password}, content);
  } catch (const std::exception& error) {
    // Both messages are kept, joined by CR LF and "TLS error: ", so the caller sees why each
    // attempt failed.
    throw std::runtime_error(first_error + "\r\nTLS error: " + error.what());
  }
}

}  // namespace app

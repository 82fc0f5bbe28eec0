// Failure and test mail against a real SMTP server (aiosmtpd) on loopback.
#include "app/mail/notification_mail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "tests/app/support/smtp_peer.h"

namespace {

using testsupport::ReceivedMail;
using testsupport::SmtpPeer;
using testsupport::SmtpPeerOptions;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kSubject = "Automated notification: email delivery test";

// Lines a backup log can hold: non-ASCII text, a long line, trailing blanks,
// a line that starts with a dot, an empty line and an embedded line break.
const std::vector<std::string> kBody = {
    "User: anna",
    "Grüße aus Köln = 100 %",
    std::string(180, 'x'),
    "trailing blanks   ",
    ".a dot starts this line",
    "",
    "first half\r\nsecond half",
};
// What the peer must hand back as the text part: each line of kBody ended by CR LF, with the
// embedded CR LF kept. The leading dot, trailing blanks, non-ASCII letters and the 180-character
// line must all survive whatever encoding and dot handling the transport applies.
const std::string kBodyText =
    "User: anna\r\nGrüße aus Köln = 100 %\r\n" + std::string(180, 'x') +
    "\r\ntrailing blanks   \r\n.a dot starts this line\r\n\r\nfirst half\r\nsecond half\r\n";

// Keeps, in order, the events that begin with prefix; rfind(prefix, 0) can only match at position
// 0.
std::vector<std::string> WithPrefix(const std::vector<std::string>& events, const std::string& prefix) {
  std::vector<std::string> found;
  std::copy_if(events.begin(), events.end(), std::back_inserter(found),
               [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  return found;
}

// For peers where sending must fail: returns the runtime_error text, or records a test failure and
// returns an empty string when the call returned normally. Other exception types are not caught.
std::string MessageOfFailedSend(const SmtpPeer& peer, const std::string& user, const std::string& password) {
  try {
    app::SendNotificationMail(peer.Address(), user, password, std::nullopt, kBody, "anna@example.test",
                              "Backup <backup@example.test>", kSubject);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  ADD_FAILURE() << "the mail went out";
  return {};
}

TEST(NotificationMail, PlainSmtpOnPort25DeliversOnceWithHeadersAndText) {
  // With both ports open and no user name, delivery must use port 25 without TLS and never try
  // 587.
  SmtpPeer peer({.listen = {"25=plain", "587=starttls"}});
  app::SendNotificationMail(peer.Address(), "", "", std::nullopt, kBody,
                            "Anna Example <anna@example.test>, bob@example.test",
                            "Backup Robot <robot@example.test>", kSubject);

  std::vector<ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& mail = mails[0];
  EXPECT_EQ(mail.Field("port"), "25");
  EXPECT_EQ(mail.Field("tls"), "0");
  EXPECT_EQ(mail.Field("mail_from"), "robot@example.test");
  // The envelope recipients are the bare mailboxes of the To list, while the To header keeps the
  // list as written.
  EXPECT_THAT(mail.All("rcpt"), ElementsAre("anna@example.test", "bob@example.test"));
  EXPECT_EQ(mail.Field("header.From"), "Backup Robot <robot@example.test>");
  EXPECT_EQ(mail.Field("header.To"), "Anna Example <anna@example.test>, bob@example.test");
  EXPECT_EQ(mail.Field("header.Subject"), kSubject);
  EXPECT_FALSE(mail.Field("header.Date").empty());
  EXPECT_EQ(mail.Field("content_type"), "text/plain");
  EXPECT_EQ(mail.Field("charset"), "utf-8");
  ASSERT_EQ(mail.parts.size(), 1u);
  EXPECT_EQ(mail.parts[0], kBodyText);
  // Nothing knocked at the second port.
  EXPECT_THAT(WithPrefix(peer.Events(), "connect"), ElementsAre("connect 25"));
}

// The message's structure for each combination of text and attachment.
struct StructureCase {
  // Case name, used by PrintTo and as the test name suffix.
  const char* name;
  bool with_text;
  bool with_attachment;
  // Top-level content type the peer saw; part_types lists the types of the received parts in
  // order.
  const char* content_type;
  std::vector<std::string> part_types;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const StructureCase& c, std::ostream* out) { *out << c.name; }

class MessageStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(MessageStructure, FollowsTextAndAttachment) {
  const StructureCase& c = GetParam();
  std::string file_bytes;
  // 70000 bytes of (i*7)%256; since 7 is odd, every byte value appears in each run of 256 (i=1
  // gives 7, i=37 gives 259%256=3), including NUL, CR and LF, so any text-mode or line-based
  // handling would change the file.
  for (int i = 0; i < 70000; ++i) file_bytes += static_cast<char>((i * 7) % 256);
  std::optional<app::MailAttachment> attachment;
  if (c.with_attachment) attachment = app::MailAttachment{"vardeck.log", file_bytes};

  SmtpPeer peer({.listen = {"25=plain"}});
  // A case without text passes an empty line vector rather than omitting the body.
  app::SendNotificationMail(peer.Address(), "", "", attachment,
                            c.with_text ? kBody : std::vector<std::string>{}, "anna@example.test",
                            "robot@example.test", kSubject);

  std::vector<ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& mail = mails[0];
  EXPECT_EQ(mail.Field("content_type"), c.content_type);
  ASSERT_EQ(mail.parts.size(), c.part_types.size());
  for (size_t k = 0; k < c.part_types.size(); ++k) {
    std::string prefix = "part." + std::to_string(k + 1) + ".";
    EXPECT_EQ(mail.Field(prefix + "content_type"), c.part_types[k]) << "part " << k + 1;
    if (c.part_types[k] == "text/plain") {
      EXPECT_EQ(mail.Field(prefix + "charset"), "utf-8");
      // Without lines the text part must be present and empty.
      EXPECT_EQ(mail.parts[k], c.with_text ? kBodyText : "");
    } else {
      EXPECT_EQ(mail.Field(prefix + "filename"), "vardeck.log");
      EXPECT_EQ(mail.Field(prefix + "disposition"), "attachment");
      // A mismatch is reported through this message instead of through EXPECT_EQ's printout of
      // both 70000-byte strings.
      EXPECT_TRUE(mail.parts[k] == file_bytes) << "the attached file arrived changed";
    }
  }
}

// No lines and no file still gives one empty text/plain part; an attachment makes the message
// multipart/mixed, and the text part appears only when there are lines, so FileWithoutText holds
// just the octet-stream part.
INSTANTIATE_TEST_SUITE_P(
    NotificationMail, MessageStructure,
    ::testing::Values(
        StructureCase{"TextOnly", true, false, "text/plain", {"text/plain"}},
        StructureCase{"NoLinesNoFile", false, false, "text/plain", {"text/plain"}},
        StructureCase{"TextThenFile", true, true, "multipart/mixed", {"text/plain", "application/octet-stream"}},
        StructureCase{"FileWithoutText", false, true, "multipart/mixed", {"application/octet-stream"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Which port delivers, and whether AUTH LOGIN is used, for each server.
struct AuthCase {
  const char* name;
  // Entries of the form "port=mode", where mode is plain or starttls.
  std::vector<std::string> listen;
  // Ports on which the peer refuses connections.
  std::vector<int> closed;
  // Comma-separated AUTH mechanisms the peer offers; an empty string offers none.
  const char* offered;
  const char* user;
  // port, tls and logged_in_as are what the delivered mail must record; auth_events are the
  // expected events starting with "auth".
  const char* port;
  const char* tls;
  const char* logged_in_as;
  std::vector<std::string> auth_events;
};

void PrintTo(const AuthCase& c, std::ostream* out) { *out << c.name; }

class Authentication : public ::testing::TestWithParam<AuthCase> {};

// AUTH LOGIN is used only when LOGIN is offered and a user name is given; otherwise the mail goes
// out unauthenticated rather than failing, e.g. OnlyPlainOfferedOnPort25 delivers on 25 with an
// empty auth field.
TEST_P(Authentication, LogsInOnlyWhereLoginIsOffered) {
  const AuthCase& c = GetParam();
  SmtpPeer peer({.listen = c.listen, .closed = c.closed, .auth = c.offered});
  app::SendNotificationMail(peer.Address(), c.user, "s3cret", std::nullopt, kBody, "anna@example.test",
                            "robot@example.test", kSubject);

  std::vector<ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Field("port"), c.port);
  EXPECT_EQ(mails[0].Field("tls"), c.tls);
  EXPECT_EQ(mails[0].Field("auth"), c.logged_in_as);
  EXPECT_EQ(mails[0].parts.at(0), kBodyText);
  EXPECT_EQ(WithPrefix(peer.Events(), "auth"), c.auth_events);
}

// A closed port 25 forces delivery over 587; STARTTLS is used on either port when the peer listens
// in that mode (tls "1"), and a plain 587 listener still delivers without TLS.
INSTANTIATE_TEST_SUITE_P(
    NotificationMail, Authentication,
    ::testing::Values(
        AuthCase{"LoginOfferedOnPort25", {"25=plain"}, {}, "PLAIN,LOGIN", "mailer", "25", "0", "mailer",
                 {"auth 25 LOGIN"}},
        AuthCase{"OnlyPlainOfferedOnPort25", {"25=plain"}, {}, "PLAIN", "mailer", "25", "0", "", {}},
        AuthCase{"NoAuthOfferedOnPort25", {"25=plain"}, {}, "", "mailer", "25", "0", "", {}},
        AuthCase{"NoUserName", {"25=plain"}, {}, "LOGIN", "", "25", "0", "", {}},
        // The peer offers AUTH only once TLS is up.
        AuthCase{"StartTlsAndLoginOn25", {"25=starttls"}, {}, "PLAIN,LOGIN", "mailer", "25", "1", "mailer",
                 {"auth 25 LOGIN"}},
        AuthCase{"StartTlsAndLoginOn587", {"587=starttls"}, {25}, "PLAIN,LOGIN", "mailer", "587", "1",
                 "mailer", {"auth 587 LOGIN"}},
        AuthCase{"StartTlsOnlyPlainOn587", {"587=starttls"}, {25}, "PLAIN", "mailer", "587", "1", "", {}},
        AuthCase{"No587StartTlsSpeaksPlain", {"587=plain"}, {25}, "", "mailer", "587", "0", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationMail, FallbackOverStartTlsKeepsFirstErrorQuiet) {
  // Port 25 is closed, so the first attempt fails. The call must still return normally, with
  // exactly one STARTTLS and one accepted login on 587.
  SmtpPeer peer({.listen = {"587=starttls"}, .closed = {25}, .auth = "LOGIN"});
  app::SendNotificationMail(peer.Address(), "mailer", "s3cret", std::nullopt, kBody, "anna@example.test",
                            "robot@example.test", kSubject);
  std::vector<std::string> events = peer.Events();
  EXPECT_THAT(WithPrefix(events, "starttls"), ElementsAre("starttls 587"));
  EXPECT_THAT(WithPrefix(events, "login"), ElementsAre("login LOGIN ok mailer"));
  EXPECT_EQ(peer.Messages().size(), 1u);
}

// The error text: the first attempt's message, CR LF, "TLS error: " and the
// second attempt's message.
const std::regex kTwoAttempts("([^\r\n]+)\r\nTLS error: ([^\r\n]+)");

TEST(NotificationMail, BothPortsRefusingGivesTwoLineError) {
  SmtpPeer peer({.closed = {25, 587}});
  std::string message = MessageOfFailedSend(peer, "", "");
  std::smatch lines;
  ASSERT_TRUE(std::regex_match(message, lines, kTwoAttempts)) << message;
  EXPECT_THAT(lines[1].str(), HasSubstr("port 25"));
  EXPECT_THAT(lines[2].str(), HasSubstr("port 587"));
}

TEST(NotificationMail, RefusedCredentialsFailBothAttempts) {
  // The peer rejects the password on both ports, so the login is tried once per port, each try is
  // refused, and no mail is stored.
  SmtpPeer peer({.listen = {"25=plain", "587=starttls"}, .auth = "LOGIN"});
  std::string message = MessageOfFailedSend(peer, "mailer", "wrong");
  EXPECT_TRUE(std::regex_match(message, kTwoAttempts)) << message;
  EXPECT_THAT(WithPrefix(peer.Events(), "login"),
              ElementsAre("login LOGIN refused mailer", "login LOGIN refused mailer"));
  EXPECT_THAT(peer.Messages(), IsEmpty());
}

TEST(NotificationMail, EmptyRecipientListIsAnError) {
  // Both ports accept plain connections, so the failure can only come from " , " splitting into no
  // recipients; the error still has the two-attempt form.
  SmtpPeer peer({.listen = {"25=plain", "587=plain"}});
  try {
    app::SendNotificationMail(peer.Address(), "", "", std::nullopt, kBody, " , ", "robot@example.test", kSubject);
    ADD_FAILURE() << "a mail without recipients counted as sent";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(std::regex_match(std::string(error.what()), kTwoAttempts)) << error.what();
  }
  EXPECT_THAT(peer.Messages(), IsEmpty());
}

}  // namespace

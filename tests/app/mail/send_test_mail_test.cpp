// The test mail of a task, read from a real settings file and sent to a real
// SMTP server (aiosmtpd) on loopback; its outcome as the message box shows it.
#include "app/mail/send_test_mail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/common/app_globals.h"
#include "app/common/machine_identity.h"
#include "app/tasks/password_cipher.h"
#include "platform/message_box.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scratch_folder.h"

namespace {

using testsupport::ReceivedMail;
using testsupport::SmtpPeer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own settings file in a scratch folder through app::IniFileName, which is
// cleared afterwards; recorder_ captures every message box the code under test shows.
class TestMail : public ::testing::Test {
 protected:
  void SetUp() override {
    app::IniFileName = (scratch_.Path() / "vardeck.ini").string();
  }
  void TearDown() override {
    app::IniFileName.clear();
  }

  // Overwrites the settings file in binary mode so the "\n" line ends are written exactly as
  // given; SetUp must have set IniFileName first.
  static void Put(const std::string& content) { std::ofstream(app::IniFileName, std::ios::binary) << content; }

  testsupport::ScratchFolder scratch_;
  testsupport::MessageBoxRecorder recorder_;
};

TEST_F(TestMail, GoesFromTheDefaultSenderWithTheDecipheredPassword) {
  // The peer accepts only mailer with s3cret, so an auth field of "mailer" shows that the
  // enciphered MailPass was deciphered. DoSendMail=0 does not stop a test mail, and the empty
  // Sender selects the default sender.
  SmtpPeer peer({.listen = {"25=plain"}, .auth = "LOGIN", .user = "mailer", .password = "s3cret"});
  Put("[Nightly]\n"
      "DoSendMail=0\n"
      "Address=anna@example.test, Bob <bob@example.test>\n"
      "Sender=\n"
      "MailServer=" + peer.Address() + "\n"
      "MailUser=mailer\n"
      "MailPass=" + app::EncryptPassword("s3cret") + "\n");

  app::SendTestMail("Nightly");

  ASSERT_EQ(recorder_.boxes.size(), 1u);
  EXPECT_EQ(recorder_.boxes[0].caption, "Test message");
  EXPECT_EQ(recorder_.boxes[0].text, "Message was sent");
  EXPECT_EQ(recorder_.boxes[0].flags, platform::MB_ICONINFORMATION);

  std::vector<ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& mail = mails[0];
  EXPECT_EQ(mail.Field("auth"), "mailer");
  EXPECT_THAT(mail.All("rcpt"), ElementsAre("anna@example.test", "bob@example.test"));
  std::string ip = app::GetLocalIPAddress();
  // With the default sender, the envelope sender is vardeck@[local IPv4], and the From header puts
  // the user name in front of it.
  EXPECT_EQ(mail.Field("mail_from"), "vardeck@[" + ip + "]");
  EXPECT_EQ(mail.Field("header.From"), app::GetWindowsUserName() + " <vardeck@[" + ip + "]>");
  EXPECT_EQ(mail.Field("header.Subject"), "Automated notification: email delivery test");
  EXPECT_EQ(mail.Field("content_type"), "text/plain");
  ASSERT_EQ(mail.parts.size(), 1u);
  // Body: user line, computer line with the name and address, a blank line, the test sentence and
  // a blank line, each ended by CR LF.
  EXPECT_EQ(mail.parts[0], "User: " + app::GetWindowsUserName() + "\r\nComputer: " +
                               app::GetWindowsComputerName() + " (" + ip +
                               ")\r\n\r\nThis is a test message from automatic database backup system\r\n\r\n");
}

TEST_F(TestMail, NamedSenderIsUsedAsWritten) {
  SmtpPeer peer({.listen = {"25=plain"}});
  // A named sender is used as written in From, and only its bracketed mailbox goes into the
  // envelope.
  Put("[Nightly]\nAddress=anna@example.test\nSender=Backups <backups@example.test>\nMailServer=" +
      peer.Address() + "\n");
  app::SendTestMail("Nightly");
  std::vector<ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Field("mail_from"), "backups@example.test");
  EXPECT_EQ(mails[0].Field("header.From"), "Backups <backups@example.test>");
}

// Settings files that hold no mail settings for the task "Nightly".
class MissingMailSettings : public TestMail, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingMailSettings, ReportNotFound) {
  // An empty parameter writes no settings file at all.
  if (*GetParam()) Put(GetParam());
  app::SendTestMail("Nightly");
  ASSERT_EQ(recorder_.boxes.size(), 1u);
  EXPECT_EQ(recorder_.boxes[0].caption, "Test e-mail");
  EXPECT_EQ(recorder_.boxes[0].text, "Failed to send test message!\r\nMail settings not found!");
  EXPECT_EQ(recorder_.boxes[0].flags, platform::MB_ICONWARNING);
}

// In the second case, Address belongs to [Weekly] because [Nightly] ends at the next section
// header; in the third, there is no [Nightly] section at all.
INSTANTIATE_TEST_SUITE_P(TestMail, MissingMailSettings,
                         ::testing::Values("",  // no settings file at all
                                           "[Nightly]\n[Weekly]\nAddress=anna@example.test\n",
                                           "[Weekly]\nMailServer=127.0.0.1\n"));

// Both ports are closed. The warning box, captioned unlike the success box, holds the failure
// headline followed by the two-line error of the two attempts, and nothing is delivered.
TEST_F(TestMail, RefusedDeliveryShowsBothAttempts) {
  SmtpPeer peer({.closed = {25, 587}});
  Put("[Nightly]\nAddress=anna@example.test\nMailServer=" + peer.Address() + "\n");
  app::SendTestMail("Nightly");
  ASSERT_EQ(recorder_.boxes.size(), 1u);
  EXPECT_EQ(recorder_.boxes[0].caption, "Test e-mail");
  EXPECT_EQ(recorder_.boxes[0].flags, platform::MB_ICONWARNING);
  EXPECT_TRUE(std::regex_match(recorder_.boxes[0].text,
                               std::regex("Failed to send test message!\r\n[^\r\n]+\r\nTLS error: [^\r\n]+")))
      << recorder_.boxes[0].text;
  EXPECT_THAT(peer.Messages(), IsEmpty());
}

}  // namespace

/*
 * Sends a task's test mail and reports how it went. SendTestMessage reads the task's mail settings
 * from its section of the settings file and builds a short body naming the user, the computer and
 * its address. It then hands everything to SendNotificationMail without an attachment.
 * SendTestMail wraps that call and turns any exception into a warning box, so its caller only ever
 * sees message boxes.
 */
#include "app/mail/send_test_mail.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "app/common/machine_identity.h"
#include "app/mail/notification_mail.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "platform/message_box.h"

namespace app {

namespace {

void SendTestMessage(const std::string& TaskName) {
  if (!IniSectionExists(TaskName)) throw std::runtime_error("Mail settings not found!");
  std::string sender = ReadIniString(TaskName, "Sender");
  std::string address = ReadIniString(TaskName, "Address");
  std::string server = ReadIniString(TaskName, "MailServer");
  std::string user = ReadIniString(TaskName, "MailUser");
  // The password is stored enciphered in the settings file and is deciphered here before use.
  std::string password = DecryptPassword(ReadIniString(TaskName, "MailPass"));
  if (sender.empty()) sender = DefaultSender();
  std::vector<std::string> body = {
      "User: " + GetWindowsUserName(),
      "Computer: " + GetWindowsComputerName() + " (" + GetLocalIPAddress() + ")",
      "",
      "This is a test message from automatic database backup system",
      "",
  };
  SendNotificationMail(server, user, password, std::nullopt, body, address, sender,
                       "Automated notification: email delivery test");
}

}  // namespace

void SendTestMail(const std::string& TaskName) {
  try {
    SendTestMessage(TaskName);
  } catch (const std::exception& error) {
    platform::MessageBox("Test e-mail", std::string("Failed to send test message!\r\n") + error.what(),
                         platform::MB_ICONWARNING);
    // Returning here keeps the success box from also showing after a failure.
    return;
  }
  platform::MessageBox("Test message", "Message was sent", platform::MB_ICONINFORMATION);
}

}  // namespace app

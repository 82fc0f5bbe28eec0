#pragma once
// The test mail of a backup task: checks the task's mail settings by sending
// one message, from the switch "MAILTEST" and the main window's button.
#include <string>

namespace app {

// Sends the test mail of the task TaskName with the mail settings of its
// section ("MailPass" deciphered; an empty "Sender" means DefaultSender()) and
// reports the outcome in a message box: "Message was sent", or "Failed to
// send test message!", CR LF and the error (also "Mail settings not found!"
// for a task without a section). Never raises.
void SendTestMail(const std::string& TaskName);

}  // namespace app

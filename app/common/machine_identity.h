#pragma once
// How mail names the machine and the user it comes from. None of these fail:
// each falls back to a fixed text.
#include <string>

namespace app {

// The first IPv4 address of the local host; empty when it has none;
// "unknown" when the addresses cannot be listed.
std::string GetLocalIPAddress();

// The name of the user the process runs as; "Vardeck" when it cannot be read
// or does not fit 254 characters.
std::string GetWindowsUserName();

// The computer's name; "unknown host" when it cannot be read or does not fit
// 254 characters.
std::string GetWindowsComputerName();

// The From text of mail whose task names no sender: the user name, a blank
// and "<vardeck@[" local IP address "]>".
std::string DefaultSender();

}  // namespace app

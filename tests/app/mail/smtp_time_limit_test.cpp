// A mail server that stops answering cannot hold the sender: the greeting
// and every later reply have a time limit. The servers here are sockets on
// loopback that speak as far as a hung server does and then fall silent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/mail/smtp_delivery.h"

namespace {

// A listening socket on 127.0.0.1 and a port of the kernel's choice.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no listening socket");
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (talker_.joinable()) talker_.join();
    ::close(fd_);
  }

  long Port() const { return port_; }

  // Accepts one connection, greets, answers EHLO and then reads without
  // answering until the client gives up.
  void AnswerOnlyTheGreetingAndEhlo() {
    talker_ = std::thread([this] {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      Send(client, "220 mail.example.test ESMTP\r\n");
      char buffer[512];
      if (::recv(client, buffer, sizeof buffer, 0) > 0) Send(client, "250 mail.example.test\r\n");
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(client);
    });
  }

 private:
  static void Send(int client, const std::string& text) { (void)::send(client, text.data(), text.size(), 0); }

  int fd_ = -1;
  long port_ = 0;
  std::thread talker_;
};

app::MailContent Letter() {
  app::MailContent content;
  content.sender = "vardeck@example.test";
  content.recipients = {"ops@example.test"};
  content.text = "test\r\n";
  return content;
}

// Seconds until DeliverMail gave up; fails the test when it succeeded.
double SecondsUntilItGivesUp(const app::SmtpEndpoint& endpoint) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(app::DeliverMail(endpoint, Letter()), std::runtime_error);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(SmtpTimeLimit, AServerThatNeverGreetsIsLeftAfterTheConnectTimeout) {
  SilentServer server;  // the kernel accepts the connection; nobody speaks
  app::SmtpEndpoint endpoint{.host = "127.0.0.1", .port = server.Port()};
  endpoint.connect_timeout = 1;
  endpoint.stall_limit = 30;
  EXPECT_LT(SecondsUntilItGivesUp(endpoint), 5.0);
}

TEST(SmtpTimeLimit, AServerThatStopsAnsweringIsLeftAfterTheStallLimit) {
  SilentServer server;
  server.AnswerOnlyTheGreetingAndEhlo();
  app::SmtpEndpoint endpoint{.host = "127.0.0.1", .port = server.Port()};
  endpoint.connect_timeout = 30;
  endpoint.stall_limit = 1;
  EXPECT_LT(SecondsUntilItGivesUp(endpoint), 5.0);
}

}  // namespace

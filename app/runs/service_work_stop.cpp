#include "app/runs/service_work_stop.h"

#include <exception>
#include <utility>
#include <vector>

#include "app/runs/client_library_locator.h"
#include "dbclient/client_library_cache.h"
#include "dbclient/service_work_end.h"
#include "platform/tcp_connections.h"

namespace app {

namespace {

constexpr char kMappedPrefix[] = "::ffff:";

// The forms under which the server may show the connection's local end: a
// server that listens on IPv6 sees an IPv4 client as a mapped address.
std::vector<std::string> RemoteAddressForms(const std::string& local_end) {
  if (local_end.starts_with(kMappedPrefix)) return {local_end, local_end.substr(sizeof kMappedPrefix - 1)};
  if (local_end.find(':') == std::string::npos) return {local_end, kMappedPrefix + local_end};
  return {local_end};
}

}  // namespace

ServiceWorkStop::ServiceWorkStop(const TBackupTaskSettings& Task, std::string database)
    : task_(Task), database_(std::move(database)) {}

void ServiceWorkStop::BeforeAttach() { connections_before_ = platform::OwnTcpConnections(); }

void ServiceWorkStop::AfterAttach() {
  std::vector<std::string> opened;
  for (auto& [socket, local_end] : platform::OwnTcpConnections())
    if (!connections_before_.contains(socket)) opened.push_back(std::move(local_end));
  connections_opened_ = opened.size();
  if (opened.size() == 1) service_connection_ = opened.front();
}

const std::string& ServiceWorkStop::End() {
  ended_ = true;
  std::call_once(end_once_, [this] {
    if (service_connection_.empty()) {
      problem_ = "the service's connection to the server is not known (its attach opened " +
                 std::to_string(connections_opened_) + " connections)";
      return;
    }
    const std::vector<std::string> addresses = RemoteAddressForms(service_connection_);
    try {
      if (dbclient::EndServiceWork(*dbclient::AcquireClientLibrary(LocateClientLibrary()),
                                   task_.Server + ":" + database_, task_.User, task_.Pass, addresses) > 0)
        return;
      problem_ = "the server shows no attachment of the service at";
      for (size_t i = 0; i < addresses.size(); ++i) problem_ += (i == 0 ? " " : " or ") + addresses[i];
    } catch (const std::exception& error) {
      // A database that a restore still creates takes no attachment; a user
      // who neither owns the database nor administers the server may not end
      // attachments.
      problem_ = error.what();
    }
  });
  return problem_;
}

}  // namespace app

/*
 * Lists this process's connected TCP sockets by walking /proc/self/fd. Each entry whose name
 * parses wholly as a number is fstat'ed, and each socket goes to LocalEnd, which keeps only stream
 * sockets that have a peer and an IPv4 or IPv6 local address. The result is keyed by the inode
 * that fstat reports. A descriptor that cannot be fstat'ed is left out, and a folder that cannot
 * be opened yields an empty map.
 */
#include "platform/tcp_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// The local end of a connected TCP socket; empty for any other descriptor.
std::string LocalEnd(int fd) {
  int type = 0;
  socklen_t type_size = sizeof type;
  // SO_TYPE drops datagram sockets; a Unix stream socket passes here, but its local family is
  // neither AF_INET nor AF_INET6, so it reaches the empty result at the end.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) != 0 || type != SOCK_STREAM) return {};
  sockaddr_storage peer {};
  socklen_t peer_size = sizeof peer;
  // getpeername fails for listening and unconnected sockets, which leaves them out.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) return {};
  sockaddr_storage local {};
  socklen_t local_size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (local.ss_family == AF_INET) {
    const auto& address = reinterpret_cast<const sockaddr_in&>(local);
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
    return std::string(text) + "/" + std::to_string(ntohs(address.sin_port));
  }
  if (local.ss_family == AF_INET6) {
    const auto& address = reinterpret_cast<const sockaddr_in6&>(local);
    if (::inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text) == nullptr) return {};
    return std::string(text) + "/" + std::to_string(ntohs(address.sin6_port));
  }
  return {};
}

}  // namespace

std::map<ino_t, std::string> OwnTcpConnections() {
  std::map<ino_t, std::string> connections;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long fd = std::strtol(name.c_str(), &end, 10);
    // Skips any name that strtol does not consume entirely.
    if (end == name.c_str() || *end != '\0') continue;
    struct stat status {};
    if (::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    std::string local_end = LocalEnd(static_cast<int>(fd));
    // emplace keeps the first entry when two descriptors refer to the same socket inode.
    if (!local_end.empty()) connections.emplace(status.st_ino, std::move(local_end));
  }
  return connections;
}

}  // namespace platform

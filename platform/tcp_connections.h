#pragma once
// The connected TCP sockets of this process and the local end of each, as
// the peer sees the connection come in ("127.0.0.1/58128": the address as
// inet_ntop writes it, a slash and the port). A socket is known by its inode,
// which no other socket shares while it is open, so two readings taken
// around a call tell which connections the call opened.
#include <sys/types.h>

#include <map>
#include <string>

namespace platform {

std::map<ino_t, std::string> OwnTcpConnections();

}  // namespace platform

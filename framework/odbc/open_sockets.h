// The sockets the process has open. A driver does not say which socket a
// connection uses; the sockets that appeared while it connected are its.
#pragma once

#include <vector>

namespace qex {

struct OpenSocket {
  int descriptor = -1;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

// Empty where the system cannot list the process's descriptors.
std::vector<OpenSocket> OpenSockets();
// The sockets of 'after' that 'before' does not hold.
std::vector<OpenSocket> NewSockets(const std::vector<OpenSocket>& before, const std::vector<OpenSocket>& after);
// Shuts both directions of the socket down, so that a call waiting on it
// returns; only while its descriptor still names that socket. The
// descriptor stays open for its owner to close.
bool ShutDownSocket(const OpenSocket& socket);

}  // namespace qex

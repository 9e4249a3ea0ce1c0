/*
 * Lists the process's sockets from /proc/self/fd, picks out those that appeared between two
 * listings, and shuts a chosen one down. The descriptor, device and inode recorded in a listing
 * are compared again before the shutdown.
 */
#include "framework/odbc/open_sockets.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <optional>

#include "framework/text/whole_number.h"

namespace qex {
namespace {

bool Describe(int descriptor, OpenSocket& socket) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  socket.descriptor = descriptor;
  socket.device = static_cast<unsigned long long>(status.st_dev);
  socket.inode = static_cast<unsigned long long>(status.st_ino);
  return true;
}

// The descriptor alone would not do: the system hands a closed number out again, and the new
// socket behind it has another inode.
bool Same(const OpenSocket& a, const OpenSocket& b) {
  return a.descriptor == b.descriptor && a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::vector<OpenSocket> OpenSockets() {
  std::vector<OpenSocket> sockets;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return sockets;
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    // The entries "." and ".." are no numbers and drop out here.
    const std::optional<long long> descriptor = ReadWholeNumber(entry->d_name, kWholeText);
    if (!descriptor || *descriptor == own) continue;
    OpenSocket socket;
    if (Describe(static_cast<int>(*descriptor), socket)) sockets.push_back(socket);
  }
  closedir(directory);
  return sockets;
}

std::vector<OpenSocket> NewSockets(const std::vector<OpenSocket>& before, const std::vector<OpenSocket>& after) {
  std::vector<OpenSocket> added;
  for (const OpenSocket& socket : after) {
    bool known = false;
    for (const OpenSocket& old : before) known = known || Same(socket, old);
    if (!known) added.push_back(socket);
  }
  return added;
}

bool ShutDownSocket(const OpenSocket& socket) {
  OpenSocket now;
  // A descriptor closed or reused since the listing is refused, so another socket is not shut down
  // in its place.
  if (!Describe(socket.descriptor, now) || !Same(now, socket)) return false;
  return shutdown(socket.descriptor, SHUT_RDWR) == 0;
}

}  // namespace qex

/*
 * Relays TCP connections on the loopback interface to a server, and once silent reads on but drops
 * what it reads. One thread accepts clients and starts a further thread for each, which owns the
 * client's socket and the one to the server. The silent flag is shared, so a trigger seen on one
 * connection silences the others as well.
 */
#include "tests/support/silent_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace qex::test {
namespace {

constexpr int kPollMilliseconds = 50;  // how soon a stop is seen

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error; SIGPIPE would end the test process.
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

SilentProxy::SilentProxy(int serverPort, std::string trigger) : serverPort_(serverPort), trigger_(std::move(trigger)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address holds port 0, so the system chooses a free one and getsockname reads it back. On
  // failure port_ stays 0 and no thread starts.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&SilentProxy::Accept, this);
}

SilentProxy::~SilentProxy() {
  stopping_ = true;
  // The acceptor ends first, so that no thread is added to pumps_ while the loop below joins them.
  // The listener is closed last because the acceptor polls it.
  if (acceptor_.joinable()) acceptor_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::thread& pump : pumps_) pump.join();
  if (listener_ >= 0) close(listener_);
}

void SilentProxy::Accept() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, kPollMilliseconds) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ConnectLoopback(serverPort_);
    if (server < 0) {
      close(client);
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pumps_.emplace_back(&SilentProxy::Pump, this, client, server);
  }
}

void SilentProxy::Pump(int client, int server) {
  std::array<pollfd, 2> ends{{{client, POLLIN, 0}, {server, POLLIN, 0}}};
  std::array<char, 65536> buffer{};
  std::string recent;  // the last bytes from the client, for a trigger cut in two reads
  while (!stopping_) {
    if (poll(ends.data(), ends.size(), kPollMilliseconds) <= 0) continue;
    bool closed = false;
    for (std::size_t i = 0; i < ends.size() && !closed; ++i) {
      // A hang-up or an error goes to recv as well, which then reports it as the end.
      if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = recv(ends[i].fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) {
        // The program left: so does the proxy. A server that closes while
        // the proxy is silent is not passed on.
        if (i == 0 || !silent_) closed = true;
        else ends[i].fd = -1;
        // poll passes over a negative descriptor, so the closed server end does not wake the loop
        // again; the socket itself is closed below.
        continue;
      }
      const std::string data(buffer.data(), static_cast<std::size_t>(n));
      if (i == 0 && !trigger_.empty() && !silent_) {
        recent += data;
        // The read that completes the trigger is dropped whole, with whatever came before the
        // trigger in it.
        if (recent.find(trigger_) != std::string::npos) silent_ = true;
        // For the trigger "ABCD", a read ending in "AB" leaves those bytes here, and a next read
        // starting with "CD" completes it.
        if (recent.size() > trigger_.size()) recent.erase(0, recent.size() - trigger_.size());
      }
      if (silent_) continue;  // read and dropped: the program's sends never block
      if (!SendAll(i == 0 ? server : client, data.data(), data.size())) closed = true;
    }
    if (closed) break;
  }
  close(client);
  close(server);
}

std::string WithPort(const std::string& connectionString, int port) {
  const std::string key = "Port=";
  const std::size_t at = connectionString.find(key);
  if (at == std::string::npos) return connectionString + ";Port=" + std::to_string(port) + ";";
  const std::size_t end = connectionString.find(';', at);
  // "Port=5432;UID=u" with port 6000 gives "Port=6000;UID=u"; what follows the old value is kept.
  return connectionString.substr(0, at + key.size()) + std::to_string(port) +
         (end == std::string::npos ? std::string() : connectionString.substr(end));
}

}  // namespace qex::test

// A loopback TCP proxy in front of a server, for the faults of the network
// between a program and its database. It forwards every connection both
// ways until it goes silent; from then on it forwards nothing in either
// direction and closes nothing, as a stalled proxy or a network cut without
// a reset would: the program's calls wait for an answer that never comes.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qex::test {

class SilentProxy {
 public:
  // Listens on a free loopback port and forwards to 127.0.0.1:serverPort.
  // When 'trigger' is not empty the proxy goes silent as soon as that text
  // passes from a program towards the server (the text is not forwarded).
  SilentProxy(int serverPort, std::string trigger);
  ~SilentProxy();
  SilentProxy(const SilentProxy&) = delete;
  SilentProxy& operator=(const SilentProxy&) = delete;

  int port() const { return port_; }
  void GoSilent() { silent_ = true; }
  bool silent() const { return silent_; }

 private:
  void Accept();
  void Pump(int client, int server);

  int serverPort_;
  std::string trigger_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> silent_{false};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

// The connection string with its Port attribute replaced.
std::string WithPort(const std::string& connectionString, int port);

}  // namespace qex::test

#include "framework/text/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <iterator>

namespace qex {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kStopSignalCount = std::size(kStopSignals);

// Read by the watchdog's thread too: an atomic that never takes a lock is
// as safe in a handler as a sig_atomic_t.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

// Which of them the handler took over; written before it is installed.
bool caught[kStopSignalCount] = {};

void Install(void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // A driver's read or write goes on after the handler; its waits in
  // poll() see EINTR and wait again.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignalCount; ++i) {
    if (caught[i]) sigaction(kStopSignals[i], &action, nullptr);
  }
}

// Async-signal-safe work only: the flag, and sigaction.
void OnStopSignal(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  Install(SIG_DFL);
}

void CatchNotIgnored() {
  for (std::size_t i = 0; i < kStopSignalCount; ++i) {
    struct sigaction current{};
    caught[i] = sigaction(kStopSignals[i], nullptr, &current) == 0 && current.sa_handler != SIG_IGN;
  }
  Install(OnStopSignal);
}

}  // namespace

void CatchStopSignals() {
  static const bool installed = (CatchNotIgnored(), true);
  (void)installed;
}

int StopSignal() { return stopSignal.load(); }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace qex

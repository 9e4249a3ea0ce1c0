// Ends a database call that outlives the run's QueryTimeout where the
// driver's own statement time-out does not: the SQLite driver ignores it,
// psqlODBC leaves it to the server and the MariaDB driver refuses it (the
// session's max_statement_time stands in), and a server's answer never
// comes through a network that has gone silent. A call still running
// kQueryTimeoutGraceSeconds after its limit (time for the driver's own
// answer) is ended: on a connection over the network by shutting its
// sockets down, so that the driver's wait ends with a communication error
// (the connection is lost; a cancel request would wait on the same silent
// network), and on a connection without sockets by SQLCancel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/odbc/diagnostic_slots.h"
#include "framework/odbc/open_sockets.h"

namespace qex {

inline constexpr int kQueryTimeoutGraceSeconds = 2;
inline constexpr int kStopGraceSeconds = 1;

class CallWatchdog {
 public:
  // 'sockets': the connection's own; none for a local database.
  // 'limitSeconds' 0: no time limit, only the cancel after a stop signal.
  CallWatchdog(int limitSeconds, std::vector<OpenSocket> sockets);
  ~CallWatchdog();
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  // A call on 'statementHandle' (null for a call on the connection) starts
  // or has returned.
  void Begin(void* statementHandle);
  void End();
  // After End: puts the watchdog's account first in 'slots' when it ended
  // the last call, or closed the connection earlier.
  void Explain(DiagnosticSlots& slots);

 private:
  void Watch();
  void EndCall();
  // Under the lock, while a call runs: cancels it once its grace after a
  // stop signal is over.
  void CancelForStop(std::chrono::steady_clock::time_point now);

  const int limitSeconds_;
  const std::vector<OpenSocket> sockets_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool stopping_ = false;
  bool armed_ = false;
  bool idle_ = false;           // waiting for a call, not for a deadline
  bool endedLastCall_ = false;
  bool closedConnection_ = false;
  bool cancelledForStop_ = false;                   // the running call's cancel was sent
  std::chrono::steady_clock::time_point stopSeen_;  // when the watchdog saw the stop signal
  void* statement_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

// One watched call: Begin on construction, End on destruction; nothing
// without a watchdog.
class WatchedCall {
 public:
  WatchedCall(CallWatchdog* watchdog, void* statementHandle) : watchdog_(watchdog) {
    if (watchdog_ != nullptr) watchdog_->Begin(statementHandle);
  }
  ~WatchedCall() {
    if (watchdog_ != nullptr) watchdog_->End();
  }
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;

 private:
  CallWatchdog* watchdog_;
};

}  // namespace qex

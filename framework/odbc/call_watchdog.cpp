#include "framework/odbc/call_watchdog.h"

#include <sql.h>

#include <algorithm>
#include <string>

#include "framework/odbc/toolkit_diagnostics.h"
#include "framework/text/stop_signals.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

// How often a watchdog looks for a stop signal while a call runs: a
// handler may not wake it.
constexpr std::chrono::milliseconds kStopPollInterval{100};

}  // namespace

CallWatchdog::CallWatchdog(int limitSeconds, std::vector<OpenSocket> sockets)
    : limitSeconds_(limitSeconds), sockets_(std::move(sockets)) {}

CallWatchdog::~CallWatchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CallWatchdog::Begin(void* statementHandle) {
  std::lock_guard<std::mutex> lock(mutex_);
  statement_ = statementHandle;
  armed_ = true;
  endedLastCall_ = false;
  cancelledForStop_ = false;
  deadline_ = limitSeconds_ > 0 ? std::chrono::steady_clock::now() +
                                      std::chrono::seconds(limitSeconds_ + kQueryTimeoutGraceSeconds)
                                : std::chrono::steady_clock::time_point::max();
  // A watchdog waiting for an earlier deadline wakes then and waits on for
  // this later one: only an idle one needs waking (one without a time
  // limit looks in by itself).
  if (!thread_.joinable()) {
    thread_ = std::thread(&CallWatchdog::Watch, this);
  } else if (idle_ && limitSeconds_ > 0) {
    wake_.notify_one();
  }
}

void CallWatchdog::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_ = false;
  statement_ = nullptr;
}

void CallWatchdog::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (!armed_) {
      // Without a time limit the watchdog looks in now and then rather
      // than being woken at every call: the calls then cost it nothing.
      idle_ = true;
      if (limitSeconds_ > 0) {
        wake_.wait(lock);
      } else {
        wake_.wait_for(lock, kStopPollInterval);
      }
      idle_ = false;
    } else if (const auto now = std::chrono::steady_clock::now(); now < deadline_) {
      CancelForStop(now);
      wake_.wait_until(lock, std::min(deadline_, now + kStopPollInterval));
    } else {
      // Under the lock: the call cannot return past End, so its handle
      // stays valid while it is cancelled.
      armed_ = false;
      endedLastCall_ = true;
      EndCall();
    }
  }
}

void CallWatchdog::CancelForStop(std::chrono::steady_clock::time_point now) {
  if (!StopRequested() || cancelledForStop_ || statement_ == nullptr) return;
  if (stopSeen_ == std::chrono::steady_clock::time_point()) stopSeen_ = now;
  if (now - stopSeen_ < std::chrono::seconds(kStopGraceSeconds)) return;
  cancelledForStop_ = true;
  SQLCancel(statement_);
}

void CallWatchdog::EndCall() {
  if (!sockets_.empty()) {
    // Never a cancel here: psqlODBC's waits for the server's answer.
    for (const OpenSocket& socket : sockets_) {
      if (ShutDownSocket(socket)) closedConnection_ = true;
    }
    return;
  }
  if (statement_ != nullptr) SQLCancel(statement_);
}

void CallWatchdog::Explain(DiagnosticSlots& slots) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!endedLastCall_ && !closedConnection_) return;
  DiagnosticRecord record;
  record.sqlState = "HYT00";
  record.text = endedLastCall_ ? kCallEndedText : kConnectionClosedText;
  record.text += std::to_string(limitSeconds_) + " seconds";
  slots.records.insert(slots.records.begin(), std::move(record));
  if (slots.records.size() > kMaxDiagnosticRecords) slots.records.resize(kMaxDiagnosticRecords);
}

}  // namespace qex

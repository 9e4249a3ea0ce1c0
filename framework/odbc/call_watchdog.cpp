#include "framework/odbc/call_watchdog.h"

#include <sql.h>

#include <string>

#include "framework/odbc/toolkit_diagnostics.h"
#include "framework/text/text_widths.h"

namespace qex {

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
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds_ + kQueryTimeoutGraceSeconds);
  // A watchdog waiting for an earlier deadline wakes then and waits on for
  // this later one: only an idle one needs waking.
  if (!thread_.joinable()) {
    thread_ = std::thread(&CallWatchdog::Watch, this);
  } else if (idle_) {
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
      idle_ = true;
      wake_.wait(lock);
      idle_ = false;
    } else if (std::chrono::steady_clock::now() < deadline_) {
      wake_.wait_until(lock, deadline_);
    } else {
      // Under the lock: the call cannot return past End, so its handle
      // stays valid while it is cancelled.
      armed_ = false;
      endedLastCall_ = true;
      EndCall();
    }
  }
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

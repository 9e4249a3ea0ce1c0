/*
 * Counts the retries of a piece of work and derives the wait before each one from that count. A
 * caller asks Another() first and then calls Pause(), since the pause depends on the retry just
 * counted.
 */
#include "framework/run/conflict_retries.h"

#include <algorithm>
#include <thread>

#include "framework/odbc/db_connection.h"

namespace qex {
namespace {

constexpr std::chrono::milliseconds kFirstPause{100};
constexpr int kDoublings = 5;  // 3.2 s at most

}  // namespace

bool ConflictRetries::Another() {
  if (done_ >= allowed_) return false;
  ++done_;
  return true;
}

std::chrono::milliseconds ConflictRetries::pause() const {
  // Retry 1 waits 100 ms, retry 2 200 ms and retry 6 onwards 3200 ms. The lower bound keeps the
  // shift from going negative before any retry is counted.
  return kFirstPause * (1 << std::min(std::max(done_ - 1, 0), kDoublings));
}

void ConflictRetries::Pause() const { std::this_thread::sleep_for(pause()); }

std::string ConflictRetries::Text() const {
  // Whole tenths avoid floating-point formatting: 3200 ms gives 32, printed as "3.2".
  const long long tenths = pause().count() / 100;
  return "retry " + std::to_string(done_) + " of " + std::to_string(allowed_) + ", after " +
         std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

bool IsTransientConflict(const DBConnection& connection, const DiagnosticSlots* slots) {
  // An empty record (no diagnostics) is no product's conflict.
  return slots != nullptr && connection.dbms().TransientConflict(slots->first());
}

}  // namespace qex

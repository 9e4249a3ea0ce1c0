// The tries after a transient conflict (Dbms::TransientConflict): a
// deadlock or a lost certification passes when the work that met it goes
// again a little later, once the other session is done. At most 'allowed'
// retries, each after a pause that doubles from 0.1 s to at most 3.2 s, so
// that two sessions that met do not meet again at once.
#pragma once

#include <chrono>
#include <string>

namespace qex {

class DBConnection;
struct DiagnosticSlots;

class ConflictRetries {
 public:
  explicit ConflictRetries(int allowed) : allowed_(allowed) {}

  // Whether another try is allowed; if so it is counted.
  bool Another();
  // The pause before the retry just counted, and its wait.
  std::chrono::milliseconds pause() const;
  void Pause() const;
  // "retry 2 of 5, after 0.2 s", for the retry's message.
  std::string Text() const;
  int done() const { return done_; }
  int left() const { return allowed_ - done_; }

 private:
  int allowed_;
  int done_ = 0;
};

// Whether a failure that left these diagnostics on the connection (or one
// of its statements) is a transient conflict, as its product judges it.
bool IsTransientConflict(const DBConnection& connection, const DiagnosticSlots* slots);

}  // namespace qex

// A scheduler's SIGTERM, an operator's Ctrl-C (SIGINT) or a closed
// terminal's SIGHUP asks a run to stop: the handler only notes the signal,
// and the program stops at its next safe point, with its reports, its
// audit rows and its files in order. The first such signal puts the three
// back to their default action, so that a second one ends the process at
// once. A signal the process was started with ignored (nohup's SIGHUP, a
// background job's SIGINT) stays ignored.
#pragma once

namespace qex {

// Installs the handler for the three signals (once per process).
void CatchStopSignals();
// The signal that asked the run to stop, or 0 while none has.
int StopSignal();
inline bool StopRequested() { return StopSignal() != 0; }
// "SIGTERM", "SIGINT", "SIGHUP".
const char* StopSignalName(int signal);

}  // namespace qex

// Runs a program as a scheduler that stops it does: a signal at a moment
// of its run, measured from its start messages (before them the process
// may not have its handler yet, as any process).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/random_scenarios.h"
#include "tests/support/test_support.h"

namespace qex::test {

struct Signalling {
  int signal = 0;
  std::chrono::milliseconds delay{0};  // after the start messages
  // A second signal this long after the first; none when negative.
  std::chrono::milliseconds second{-1};
};

// The program's output and exit status (128 + the signal where one ended
// it); 'elapsed' from the first signal to its end.
struct SignalledResult {
  ProgramResult result;
  bool signalled = false;  // the program was still running when the signal was sent
  std::chrono::milliseconds elapsed{0};
};

SignalledResult RunAndSignal(const std::string& program, const std::vector<std::string>& arguments,
                             const Signalling& signalling, int timeoutSeconds = 60);

// "SIGTERM", "SIGINT", "SIGHUP".
std::string SignalName(int signal);

// One of the three signals at a moment within 'withinMs' of the start
// messages, as a scenario draws them.
Signalling DrawSignalling(RandomDraws& draw, int withinMs);
// "SIGTERM after 120 ms", for a scenario's trace.
std::string Describe(const Signalling& signalling);
// The span to draw the next moments within, after a run that ended before
// its signal at 'signalling': a disk or a server faster now than at the
// first run makes them come sooner.
int SoonerSpan(const Signalling& signalling, int shortestMs = 50);

// The checks every stopped run passes: exit status 1; the stop message
// 'stopNumber' names the signal, QEXS0001 follows it, and QEXI0003 "Program
// ending." is the last message. Gives the text of the stop message.
std::string ExpectStopReported(const ProgramResult& result, int signal, const std::string& stopNumber);

// The text of the first message of that number ("" when there is none).
std::string MessageText(const ProgramResult& result, const std::string& number);

}  // namespace qex::test

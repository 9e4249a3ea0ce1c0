/*
 * Starts a program, waits for its start messages, sends it a signal after a chosen delay and
 * perhaps a second one, then collects its output and exit status. The other functions draw the
 * signal and its moment, describe them, and check the messages a stopped program wrote. Checks are
 * recorded as test failures without ending the function, so the later ones guard against messages
 * that are not there.
 */
#include "tests/support/signalled_run.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "framework/text/stop_signals.h"

namespace qex::test {
namespace {

// Reads standard error until the second start message is there, or the
// program ends (its pipe closes): false then.
bool AwaitStartMessages(int errFd, std::string& err, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[4096];
  // The line end is awaited too, since a read can stop in the middle of the message. On an empty
  // text find fails first, so back() is not reached.
  while (err.find("QEXI0002") == std::string::npos || err.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd descriptor{errFd, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the deadline check above.
    if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(errFd, buffer, sizeof buffer);
    if (n <= 0) return false;
    err.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

SignalledResult RunAndSignal(const std::string& program, const std::vector<std::string>& arguments,
                             const Signalling& signalling, int timeoutSeconds) {
  SignalledResult outcome;
  const StartedProgram started = StartProgram(program, arguments);
  if (started.pid < 0) return outcome;
  // What is read while waiting is gone from the pipe, so it is put in front of the rest at the
  // end.
  std::string early;
  const bool running = AwaitStartMessages(started.errFd, early, timeoutSeconds);
  EXPECT_TRUE(running) << program << " wrote no start messages: " << early;
  std::this_thread::sleep_for(signalling.delay);
  // A program that ended is a zombie until it is waited for: the signal
  // reaches nothing, which its output then shows.
  outcome.signalled = running && kill(started.pid, signalling.signal) == 0;
  const auto sent = std::chrono::steady_clock::now();
  if (signalling.second.count() >= 0) {
    std::this_thread::sleep_for(signalling.second);
    // The process has not been waited for yet, so its id cannot belong to another one by now.
    kill(started.pid, signalling.signal);
  }
  outcome.result = FinishProgram(started, timeoutSeconds);
  outcome.result.err = early + outcome.result.err;
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  return outcome;
}

std::string SignalName(int signal) { return StopSignalName(signal); }

Signalling DrawSignalling(RandomDraws& draw, int withinMs) {
  Signalling signalling;
  signalling.signal = draw.Pick<int>({SIGTERM, SIGINT, SIGHUP});
  signalling.delay = std::chrono::milliseconds(draw.Number(0, withinMs));
  return signalling;
}

std::string Describe(const Signalling& signalling) {
  return SignalName(signalling.signal) + " after " + std::to_string(signalling.delay.count()) + " ms";
}

int SoonerSpan(const Signalling& signalling, int shortestMs) {
  // Three quarters of the last delay, but not under 'shortestMs': 120 ms gives 90, 60 ms gives 45
  // and so 50.
  return std::max(shortestMs, static_cast<int>(signalling.delay.count()) * 3 / 4);
}

std::string MessageText(const ProgramResult& result, const std::string& number) {
  // The text on both sides of the number keeps a number merely mentioned in a message from
  // matching.
  const std::string key = "; Error Message Number=" + number + "; Severity=";
  for (const std::string& line : result.ErrLines()) {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) continue;
    const std::size_t text = line.find("Error Message=", at);
    // 14 is the length of "Error Message="; the "Error Message Number=" before it does not match,
    // as no "=" follows "Message" there.
    return text == std::string::npos ? line : line.substr(text + 14);
  }
  return "";
}

std::string ExpectStopReported(const ProgramResult& result, int signal, const std::string& stopNumber) {
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  const std::vector<std::string> numbers = MessageNumbers(result.err);
  std::size_t stop = 0;
  while (stop < numbers.size() && numbers[stop] != stopNumber) ++stop;
  EXPECT_LT(stop, numbers.size()) << "no " << stopNumber << ":\n" << result.err;
  // Without a stop message the checks below would have nothing to look at, and back() on an empty
  // list is undefined.
  if (stop >= numbers.size()) return "";
  EXPECT_LT(stop + 1, numbers.size());
  if (stop + 1 < numbers.size()) {
    EXPECT_EQ(numbers[stop + 1], "QEXS0001") << result.err;
  }
  EXPECT_EQ(numbers.back(), "QEXI0003") << result.err;
  const std::string text = MessageText(result, stopNumber);
  EXPECT_NE(text.find(SignalName(signal)), std::string::npos) << text;
  return text;
}

}  // namespace qex::test

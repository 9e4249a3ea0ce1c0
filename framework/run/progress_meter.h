// How far a long step has come, for the operator: a status line on a
// terminal's standard error, rewritten a few times a second, and, every
// ProgressInterval seconds, a progress message through the message log,
// with a summary message when the step ends. The step calls Tick once per
// record (or statement): a counter and a compare, the clock being read only
// every so many ticks, that many adapted to the pace of the records.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/run/status_line.h"

namespace qex {

class ProgramRun;

// What a step has done so far.
struct ProgressFigures {
  long long done = 0;  // records or statements: what the rate counts
  std::string counts;  // the step's own counts, as the messages show them
  double share = -1;   // the share of the step's input read, 0 to 1; below 0 when unknown
  const char* shareOf = "";  // that input, as the messages name it
};

class ProgressMeter {
 public:
  using Figures = std::function<ProgressFigures()>;

  explicit ProgressMeter(ProgramRun& run) : run_(run) {}
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Before the first step: 'statusLine' (Progress not No) draws the status
  // line where standard error is a terminal; 'intervalSeconds' above 0
  // writes the messages.
  void Configure(bool statusLine, int intervalSeconds);

  // A step begins: its messages are issued under 'functionName'; the status
  // line shows 'label' and counts 'unit' ("records").
  void BeginStep(std::string functionName, std::string label, std::string unit, Figures figures);
  void Tick() {
    if (++ticks_ >= nextCheck_) Check();
  }
  // The step ends: the status line goes, and with ProgressInterval the
  // summary message is written. Nothing when no step is under way. Where
  // the status line is drawn, the run's end leaves one closing line on the
  // terminal with what each step did.
  void EndStep();

 private:
  using Clock = std::chrono::steady_clock;
  void Check();
  void Report(bool summary, Clock::time_point now);
  std::vector<StatusFigure> StatusFigures(Clock::time_point now) const;
  std::string ClosingLine() const;

  struct EndedStep {
    std::string label;
    std::string unit;
    long long done;
    double seconds;
  };

  ProgramRun& run_;
  bool statusLine_ = false;
  std::chrono::seconds interval_{0};
  bool inStep_ = false;
  std::string functionName_;
  std::string label_;
  std::string unit_;
  Figures figures_;
  std::uint64_t ticks_ = 0;
  std::uint64_t nextCheck_ = UINT64_MAX;  // never, while nothing is to be shown
  std::uint64_t stride_ = 1;              // ticks between two looks at the clock
  Clock::time_point start_;
  Clock::time_point lastCheck_;
  Clock::time_point nextDraw_;
  Clock::time_point nextMessage_;
  std::vector<EndedStep> ended_;  // for the closing line
};

// A step of the meter for as long as it is in scope: a step that returns
// early, on a failure, ends too. End() ends it before that (before the
// function's End trace).
class ProgressStep {
 public:
  ProgressStep(ProgressMeter& meter, std::string functionName, std::string label, std::string unit,
               ProgressMeter::Figures figures)
      : meter_(meter) {
    meter_.BeginStep(std::move(functionName), std::move(label), std::move(unit), std::move(figures));
  }
  ~ProgressStep() { meter_.EndStep(); }
  ProgressStep(const ProgressStep&) = delete;
  ProgressStep& operator=(const ProgressStep&) = delete;
  void End() { meter_.EndStep(); }

 private:
  ProgressMeter& meter_;
};

// "1:02:03": hours, minutes, seconds; with 'hundredths', "1:02:03.45".
std::string FormatElapsed(double seconds, bool hundredths);

}  // namespace qex

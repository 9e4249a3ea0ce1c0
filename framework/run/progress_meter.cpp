#include "framework/run/progress_meter.h"

#include <cstdio>

#include "framework/run/program_run.h"
#include "framework/run/status_line.h"

namespace qex {
namespace {

using std::chrono::milliseconds;

// The clock is read about every kCheckSpacing: the stride of ticks between
// two reads doubles while reads come quicker than half of it and halves
// while they come slower than twice it. The cap bounds how late a step that
// turns slow is noticed.
constexpr milliseconds kCheckSpacing{20};
constexpr std::uint64_t kMaxStride = 256;
// A few redraws a second, the first once a step has run for a moment (a
// short step shows none).
constexpr milliseconds kDrawSpacing{250};
constexpr milliseconds kFirstDraw{500};

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// At the pace so far.
std::string TimeLeft(double elapsed, double share) { return FormatElapsed(elapsed * (1 - share) / share, false); }

}  // namespace

std::string FormatElapsed(double seconds, bool hundredths) {
  const long long inHundredths = seconds > 0 ? static_cast<long long>(seconds * 100) : 0;
  const long long whole = inHundredths / 100;
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  std::string out = text;
  if (hundredths) {
    std::snprintf(text, sizeof text, ".%02lld", inHundredths % 100);
    out += text;
  }
  return out;
}

// What the run's steps did, as the line the run leaves on the terminal:
// "QEXU001 unload: 300 records in 0:00:00.41, 732/s; load: ...".
std::string ProgressMeter::ClosingLine() const {
  std::string line = run_.ProgramName;
  for (const EndedStep& step : ended_) {
    const double rate = step.seconds > 0 ? static_cast<double>(step.done) / step.seconds : 0;
    line += (line == run_.ProgramName ? " " : "; ") + step.label + ": " + std::to_string(step.done) + " " + step.unit +
            " in " + FormatElapsed(step.seconds, true) + ", " + Fixed(rate, 0) + "/s";
  }
  return line;
}

ProgressMeter::~ProgressMeter() {
  if (!statusLine_) return;
  // Like a copy tool's last line: what was done stays in view.
  if (ended_.empty()) {
    ClearStatusLine();
  } else {
    WriteClosingLine(ClosingLine());
  }
}

void ProgressMeter::Configure(bool statusLine, int intervalSeconds) {
  statusLine_ = statusLine && StandardErrorIsTerminal();
  interval_ = std::chrono::seconds(intervalSeconds > 0 ? intervalSeconds : 0);
}

void ProgressMeter::BeginStep(std::string functionName, std::string label, std::string unit, Figures figures) {
  EndStep();
  inStep_ = true;
  functionName_ = std::move(functionName);
  label_ = std::move(label);
  unit_ = std::move(unit);
  figures_ = std::move(figures);
  ticks_ = 0;
  stride_ = 1;
  nextCheck_ = statusLine_ || interval_.count() > 0 ? 1 : UINT64_MAX;
  start_ = lastCheck_ = Clock::now();
  nextDraw_ = start_ + kFirstDraw;
  nextMessage_ = start_ + interval_;
}

void ProgressMeter::EndStep() {
  if (!inStep_) return;
  inStep_ = false;
  nextCheck_ = UINT64_MAX;
  const Clock::time_point now = Clock::now();
  if (statusLine_) {
    ClearStatusLine();
    ended_.push_back({label_, unit_, figures_().done, Seconds(now - start_)});
  }
  if (interval_.count() > 0) Report(true, now);
  figures_ = nullptr;
}

void ProgressMeter::Check() {
  const Clock::time_point now = Clock::now();
  const Clock::duration sinceLast = now - lastCheck_;
  lastCheck_ = now;
  if (sinceLast < kCheckSpacing / 2 && stride_ < kMaxStride) {
    stride_ *= 2;
  } else if (sinceLast > kCheckSpacing * 2 && stride_ > 1) {
    stride_ /= 2;
  }
  nextCheck_ = ticks_ + stride_;

  if (statusLine_ && now >= nextDraw_) {
    DrawStatusLine(StatusFigures(now));
    nextDraw_ = now + kDrawSpacing;
  }
  if (interval_.count() > 0 && now >= nextMessage_) {
    Report(false, now);
    while (nextMessage_ <= now) nextMessage_ += interval_;
  }
}

// "QEXU001 load: 1200 records, 400/s, 0:00:03, 12% read, 0:00:22 left".
// Where the terminal is narrow, the elapsed time goes first, then the
// program's name, the rate, the time left, the share read and the step's
// name: the count of records stays longest.
std::vector<StatusFigure> ProgressMeter::StatusFigures(Clock::time_point now) const {
  const ProgressFigures figures = figures_();
  const double elapsed = Seconds(now - start_);
  const double rate = elapsed > 0 ? static_cast<double>(figures.done) / elapsed : 0;
  std::vector<StatusFigure> line = {{"", run_.ProgramName, 2},
                                    {" ", label_ + ":", 6},
                                    {" ", std::to_string(figures.done) + " " + unit_, 7},
                                    {", ", Fixed(rate, 0) + "/s", 3},
                                    {", ", FormatElapsed(elapsed, false), 1}};
  if (figures.share > 0) {
    line.push_back({", ", std::to_string(static_cast<int>(figures.share * 100)) + "% read", 5});
    if (figures.share < 1) line.push_back({", ", TimeLeft(elapsed, figures.share) + " left", 4});
  }
  return line;
}

void ProgressMeter::Report(bool summary, Clock::time_point now) {
  const ProgressFigures figures = figures_();
  const double elapsed = Seconds(now - start_);
  const double rate = elapsed > 0 ? static_cast<double>(figures.done) / elapsed : 0;
  std::string text = figures.counts + "; elapsed " + FormatElapsed(elapsed, summary) + "; " + Fixed(rate, 1) + " " +
                     unit_ + " per second";
  if (!summary && figures.share > 0) {
    text += "; " + std::to_string(static_cast<int>(figures.share * 100)) + "% of the " + figures.shareOf + " read";
    if (figures.share < 1) text += ", about " + TimeLeft(elapsed, figures.share) + " left";
  }
  run_.ReportAside(functionName_, Message(summary ? msg::QEXI0205 : msg::QEXI0204, text + "***"));
}

}  // namespace qex

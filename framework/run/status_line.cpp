#include "framework/run/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/text/whole_number.h"

namespace qex {
namespace {

constexpr std::size_t kDefaultColumns = 80;

// Columns the shown line covers (its text and any blanks after it); 0 when
// none is shown. The process has one standard error, so one line.
std::size_t shownColumns = 0;

void WriteStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string Joined(const std::vector<StatusFigure>& figures, const std::vector<bool>& shown) {
  std::string line;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (!shown[i]) continue;
    if (!line.empty()) line += figures[i].separator;
    line += figures[i].text;
  }
  return line;
}

}  // namespace

std::string FitStatusLine(const std::vector<StatusFigure>& figures, std::size_t columns) {
  const std::size_t width = columns > 0 ? columns - 1 : 0;
  std::vector<bool> shown(figures.size(), true);
  std::string line = Joined(figures, shown);
  while (line.size() > width) {
    // The lowest rank still shown goes; of equal ranks, the last.
    std::size_t drop = figures.size();
    for (std::size_t i = 0; i < figures.size(); ++i) {
      if (shown[i] && (drop == figures.size() || figures[i].rank <= figures[drop].rank)) drop = i;
    }
    if (drop == figures.size()) break;
    shown[drop] = false;
    line = Joined(figures, shown);
  }
  return line;
}

std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  const std::optional<long long> given =
      columns != nullptr ? ReadWholeNumber(columns, kDigitsOnly) : std::optional<long long>();
  if (given && *given > 0 && *given < 100000) return static_cast<std::size_t>(*given);
  return kDefaultColumns;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void DrawStatusLine(const std::vector<StatusFigure>& figures) {
  const std::size_t columns = TerminalColumns();
  const std::string text = FitStatusLine(figures, columns);
  if (text.empty()) {
    ClearStatusLine();
    return;
  }
  // A terminal made narrower since: the blanks over the old line must not wrap either.
  shownColumns = std::min(shownColumns, columns - 1);
  std::string out = "\r" + text;
  if (text.size() < shownColumns) out.append(shownColumns - text.size(), ' ');
  shownColumns = std::max(shownColumns, text.size());
  WriteStandardError(out);
}

void ClearStatusLine() {
  if (shownColumns == 0) return;
  WriteStandardError("\r" + std::string(shownColumns, ' ') + "\r");
  shownColumns = 0;
}

void WriteClosingLine(std::string_view text) {
  ClearStatusLine();
  WriteStandardError(std::string(text) + "\n");
}

}  // namespace qex

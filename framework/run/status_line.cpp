#include "framework/run/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qex {
namespace {

constexpr std::size_t kDefaultColumns = 80;

// Columns the shown line covers (its text and any blanks after it); 0 when
// none is shown. The process has one standard error, so one line.
std::size_t shownColumns = 0;

std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

void WriteStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void DrawStatusLine(std::string_view text) {
  // One column short of the width: a line that fills it wraps on some
  // terminals, and a wrapped line cannot be rewritten by a carriage return.
  const std::size_t columns = TerminalColumns();
  if (text.size() >= columns) text = text.substr(0, columns - 1);
  std::string out = "\r";
  out.append(text);
  if (text.size() < shownColumns) out.append(shownColumns - text.size(), ' ');
  if (text.size() > shownColumns) shownColumns = text.size();
  WriteStandardError(out);
}

void ClearStatusLine() {
  if (shownColumns == 0) return;
  WriteStandardError("\r" + std::string(shownColumns, ' ') + "\r");
  shownColumns = 0;
}

}  // namespace qex

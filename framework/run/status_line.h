// The one status line a program may keep on a terminal: written to standard
// error after a carriage return and rewritten in place, never ending in a
// line feed. Everything else the program writes to the terminal clears it
// first (blanks and a carriage return), so that the lines read as they would
// without it. Only the progress meter draws it, and only where standard
// error is a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qex {

// A figure of the status line: its text, what stands before it where a
// figure is shown before it, and its rank: where the terminal is too narrow
// for all of them, the figures of the lowest rank go first.
struct StatusFigure {
  std::string separator;
  std::string text;
  int rank;
};

// The figures that fit a terminal of 'columns' columns, each whole and in
// their order: the line takes one column less than the width (a line that
// fills it wraps on some terminals, and a wrapped line cannot be rewritten
// by a carriage return). Empty where not even the last one left fits.
std::string FitStatusLine(const std::vector<StatusFigure>& figures, std::size_t columns);

// The terminal's width: what TIOCGWINSZ on standard error tells, else
// $COLUMNS, else 80.
std::size_t TerminalColumns();

bool StandardErrorIsTerminal();
// Replaces the shown status line by the figures that fit the terminal.
void DrawStatusLine(const std::vector<StatusFigure>& figures);
// Removes the status line, if one is shown; nothing is written otherwise.
void ClearStatusLine();
// Removes the status line and leaves 'text' as a line of its own.
void WriteClosingLine(std::string_view text);

}  // namespace qex

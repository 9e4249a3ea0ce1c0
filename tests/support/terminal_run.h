// Running a program as an operator does at a terminal: its standard error
// on a pseudo-terminal, and reading back what the terminal received.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qex::test {

// Runs a program with its standard error on a pseudo-terminal of 'columns'
// columns in raw mode (line ends arrive as written), standard output on a
// pipe and standard input from /dev/null. err holds every byte the terminal
// received.
ProgramResult RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workDir = "", int columns = 200, int timeoutSeconds = 120);

// A terminal's stream taken apart: a status line is drawn after a carriage
// return and never holds a line end; it is cleared by a carriage return,
// blanks and a carriage return.
struct TerminalStream {
  std::string lines;                      // everything else, in order
  std::vector<std::string> statusLines;   // the texts drawn, trailing blanks removed
  std::vector<std::string> faults;        // text written over a status line, or one left at the end
};
TerminalStream ReadTerminalStream(const std::string& raw);

}  // namespace qex::test

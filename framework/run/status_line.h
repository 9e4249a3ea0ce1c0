// The one status line a program may keep on a terminal: written to standard
// error after a carriage return and rewritten in place, never ending in a
// line feed. Everything else the program writes to the terminal clears it
// first (blanks and a carriage return), so that the lines read as they would
// without it. Only the progress meter draws it, and only where standard
// error is a terminal.
#pragma once

#include <string_view>

namespace qex {

bool StandardErrorIsTerminal();
// Replaces the shown status line by 'text', cut to the terminal's width.
void DrawStatusLine(std::string_view text);
// Removes the status line, if one is shown; nothing is written otherwise.
void ClearStatusLine();

}  // namespace qex

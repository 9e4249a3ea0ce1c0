#include "mover/grouped/escaped_values.h"

namespace qex {

void AppendEscapedValue(std::string& line, const std::string& value, bool isNull, const ValueEscapes& escapes) {
  if (isNull) {
    line += "\\N";
    return;
  }
  std::size_t run = 0;  // start of the characters that go as they are
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char letter = escapes.letter[static_cast<unsigned char>(value[i])];
    if (letter == 0) continue;
    line.append(value, run, i - run);
    line += '\\';
    line += letter;
    run = i + 1;
  }
  line.append(value, run, std::string::npos);
}

}  // namespace qex

// Blanks around a value as a command line or a job template leaves them.
#pragma once

#include <string_view>

namespace qex {

// Whether the text holds nothing but blanks and tabs (or nothing).
bool IsBlank(std::string_view text);
// The text without the blanks and tabs around it.
std::string_view Trimmed(std::string_view text);

}  // namespace qex

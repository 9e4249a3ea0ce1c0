// Cutting a text to a width in bytes without splitting a UTF-8 character:
// a split character would make the text unstorable in a UTF-8 column (a
// message row, an audit row), and the row would be lost.
#pragma once

#include <cstddef>
#include <string_view>

namespace qex {

// The first 'width' bytes of text, moved back to the start of the UTF-8
// character the cut would split. Bytes that form no UTF-8 character are cut
// where they stand.
std::string_view LeadingText(std::string_view text, std::size_t width);

}  // namespace qex

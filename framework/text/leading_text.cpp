#include "framework/text/leading_text.h"

namespace qex {
namespace {

constexpr std::size_t kMaxUtf8Continuation = 3;

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

}  // namespace

std::string_view LeadingText(std::string_view text, std::size_t width) {
  if (text.size() <= width) return text;
  // Find the lead byte of the character the cut falls into, if any.
  std::size_t lead = width;
  for (std::size_t back = 0; back < kMaxUtf8Continuation && lead > 0 && IsUtf8Continuation(text[lead]); ++back) --lead;
  if (lead == width) return text.substr(0, width);  // the cut falls between characters
  const unsigned char first = static_cast<unsigned char>(text[lead]);
  const std::size_t length = first >= 0xF0U ? 4 : first >= 0xE0U ? 3 : first >= 0xC0U ? 2 : 1;
  // Bytes that are no UTF-8 sequence are cut where they stand.
  return text.substr(0, lead + length > width && length > 1 ? lead : width);
}

}  // namespace qex

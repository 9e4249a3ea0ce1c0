/*
 * Orders two texts by their upper-cased ASCII bytes, after refusing overlong ones.
 */
#include "framework/text/compare_no_case.h"

#include "framework/text/text_widths.h"

namespace qex {
namespace {

unsigned char UpperAscii(unsigned char c) {
  // Other bytes pass unchanged, so UTF-8 letters outside ASCII match only exactly.
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  if (a.size() >= kCompareNoCaseLimit || b.size() >= kCompareNoCaseLimit) return -2;
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char ca = UpperAscii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = UpperAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // One text is a prefix of the other and the shorter sorts first: "ab" against "ABC" gives -1.
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace qex

#include "framework/text/leading_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qex {
namespace {

TEST(LeadingText, ACutNeverSplitsAUtf8Character) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"ab\xC3\xA9z", 2, "ab"},                   // the cut falls before é
      {"ab\xC3\xA9z", 3, "ab"},                   // é would be split
      {"ab\xC3\xA9z", 4, "ab\xC3\xA9"},           // é fits
      {"a\xE2\x82\xAC", 3, "a"},                  // € split after its second byte
      {"a\xE2\x82\xAC", 2, "a"},                  // € split after its first byte
      {"\xF0\x9F\x98\x80x", 2, ""},               // a four-byte character
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
      {"a\x80\x80\x80\x80\x80", 3, "a\x80\x80"},  // not UTF-8: cut where it stands
      {"ab\xE9z", 3, "ab\xE9"},                   // a Latin-1 byte stays a byte
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingText(c.text, c.width), c.expected) << c.text << " " << c.width;
}

}  // namespace
}  // namespace qex

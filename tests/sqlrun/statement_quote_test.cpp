#include "statement_quote.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text_widths.h"

namespace qex {
namespace {

TEST(QuoteStatement, TheWholeTextWithItsEndMarkFitsTheMessage) {
  const std::string fixed = msg::QEXS0132.text;
  const std::string statement(5000, 's');
  const MessageLine line = QuoteStatement(msg::QEXS0132, statement, "***");
  EXPECT_EQ(line.number, "QEXS0132");
  EXPECT_EQ(line.severity, "S");
  EXPECT_EQ(line.text.size(), kMessageTextWidth);
  EXPECT_EQ(line.text, fixed + statement.substr(0, kMessageTextWidth - fixed.size() - 3) + "***");
}

TEST(QuoteStatement, StatementsAreQuotedUpTo3900Characters) {
  const std::string fixed = msg::QEXI0004.text;
  const std::string statement(3901, 'q');
  EXPECT_EQ(QuoteStatement(msg::QEXI0004, statement).text, fixed + statement.substr(0, kStatementQuoteWidth));
  EXPECT_EQ(QuoteStatement(msg::QEXI0004, "SELECT 1").text, fixed + "SELECT 1");
  EXPECT_EQ(QuoteStatement(msg::QEXS0132, "", "***").text, std::string(msg::QEXS0132.text) + "***");
}

TEST(QuoteStatement, ACutNeverSplitsAUtf8Character) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"ab\xC3\xA9z", 3, "ab"},               // é would be split
      {"ab\xC3\xA9z", 4, "ab\xC3\xA9"},       // é fits
      {"a\xE2\x82\xAC", 3, "a"},              // € split after its second byte
      {"\xF0\x9F\x98\x80x", 2, ""},           // a four-byte character
      {"a\x80\x80\x80\x80\x80", 3, "a\x80\x80"},  // not UTF-8: cut where it stands
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingText(c.text, c.width), c.expected) << c.text;
}

}  // namespace
}  // namespace qex

/*
 * Checks how QuoteStatement builds a message from a fixed text, a statement and an optional end
 * mark. The statement is what gives way when space runs out: the fixed text and the mark stay
 * whole. Lengths count bytes, but a cut falls between UTF-8 characters.
 */
#include "sqlrun/statement_quote.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/text/text_widths.h"

namespace qex {
namespace {

TEST(QuoteStatement, TheWholeTextWithItsEndMarkFitsTheMessage) {
  const std::string fixed = msg::QEXS0132.text;
  const std::string statement(5000, 's');
  const MessageLine line = QuoteStatement(msg::QEXS0132, statement, "***");
  EXPECT_EQ(line.number, "QEXS0132");
  EXPECT_EQ(line.severity, "S");
  EXPECT_EQ(line.text.size(), kMessageTextWidth);
  // The 3 is the length of "***", whose room is taken from the statement.
  EXPECT_EQ(line.text, fixed + statement.substr(0, kMessageTextWidth - fixed.size() - 3) + "***");
}

TEST(QuoteStatement, StatementsAreQuotedUpTo3900Characters) {
  const std::string fixed = msg::QEXI0004.text;
  const std::string statement(3901, 'q');
  // One character over the limit, so just the last "q" is lost.
  EXPECT_EQ(QuoteStatement(msg::QEXI0004, statement).text, fixed + statement.substr(0, kStatementQuoteWidth));
  EXPECT_EQ(QuoteStatement(msg::QEXI0004, "SELECT 1").text, fixed + "SELECT 1");
  EXPECT_EQ(QuoteStatement(msg::QEXS0132, "", "***").text, std::string(msg::QEXS0132.text) + "***");
}

TEST(QuoteStatement, ACutNeverSplitsAUtf8Character) {
  const std::string fixed = msg::QEXI0004.text;
  std::string statement;
  while (statement.size() < kStatementQuoteWidth + 10) statement += "\xE2\x82\xAC";  // three bytes each
  const std::string quoted = QuoteStatement(msg::QEXI0004, statement).text;
  EXPECT_EQ(quoted, fixed + statement.substr(0, kStatementQuoteWidth));  // 3900 = 1300 whole characters
  const std::string shifted = QuoteStatement(msg::QEXI0004, "x" + statement).text;
  // After the "x", 1299 characters end at byte 1 + 3897 = 3898; another would reach 3901, so the
  // quote stays two bytes short of 3900.
  EXPECT_EQ(shifted, fixed + "x" + statement.substr(0, kStatementQuoteWidth - 3));
}

}  // namespace
}  // namespace qex

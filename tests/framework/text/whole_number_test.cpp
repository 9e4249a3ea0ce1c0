#include "framework/text/whole_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace qex {
namespace {

// The mover's MaxErrors and FirstRecord.
constexpr WholeNumberForm kRecordCount{false, false, false, 1LL << 50};

TEST(WholeNumber, EveryFormReadsWhatItAlwaysRead) {
  struct Case {
    const char* form;
    WholeNumberForm shape;
    std::string text;
    std::optional<long long> expected;
  };
  const std::optional<long long> none;
  const Case cases[] = {
      // Digits and nothing else (QueryTimeout, ProgressInterval).
      {"digits", kDigitsOnly, "007", 7},
      {"digits", kDigitsOnly, "0", 0},
      {"digits", kDigitsOnly, "", none},
      {"digits", kDigitsOnly, " 5", none},
      {"digits", kDigitsOnly, "5 ", none},
      {"digits", kDigitsOnly, "+5", none},
      {"digits", kDigitsOnly, "-1", none},
      {"digits", kDigitsOnly, "1.5", none},
      {"digits", kDigitsOnly, std::string("5\0", 2), none},
      {"digits", kDigitsOnly, "99999999999999999999", LLONG_MAX},
      // A sign and digits (CommitInterval).
      {"signed", kSignedDigits, "+5", 5},
      {"signed", kSignedDigits, "-3", -3},
      {"signed", kSignedDigits, "-0", 0},
      {"signed", kSignedDigits, "+", none},
      {"signed", kSignedDigits, "-", none},
      {"signed", kSignedDigits, "", none},
      {"signed", kSignedDigits, "--5", none},
      {"signed", kSignedDigits, " 5", none},
      {"signed", kSignedDigits, "5x", none},
      {"signed", kSignedDigits, "-99999999999999999999", LLONG_MIN},
      // Digits counted up to a limit (MaxErrors, FirstRecord): the digits
      // after it are read, not counted.
      {"count", kRecordCount, "10", 10},
      {"count", kRecordCount, "1125899906842623", 1125899906842623},
      {"count", kRecordCount, "11258999068426245", 1125899906842624},
      {"count", kRecordCount, "99999999999999999999", 9999999999999999},
      {"count", kRecordCount, "-1", none},
      {"count", kRecordCount, "2.5", none},
      {"count", kRecordCount, "ten", none},
      {"count", kRecordCount, "", none},
      // Blanks, a sign and digits (strtol with its end checked).
      {"blanks", kWholeText, " \t+5", 5},
      {"blanks", kWholeText, "\n-7", -7},
      {"blanks", kWholeText, "12", 12},
      {"blanks", kWholeText, "5 ", none},
      {"blanks", kWholeText, " ", none},
      {"blanks", kWholeText, "+", none},
      {"blanks", kWholeText, "..", none},
      // The leading number, whatever follows (strtoll, atoi).
      {"leading", kLeadingNumber, "  7x", 7},
      {"leading", kLeadingNumber, "\v\f\r-12 rows", -12},
      {"leading", kLeadingNumber, "abc", none},
      {"leading", kLeadingNumber, "- 5", none},
      {"leading", kLeadingNumber, "5 6", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadWholeNumber(c.text, c.shape), c.expected) << c.form << " [" << c.text << "]";
  }
}

// LeadingNumber is strtoll's reading, to the ends of long long; LeadingInteger
// the same within int (DebugLevel, the DDL generator's column numbers).
TEST(WholeNumber, LeadingNumbersAsTheCLibraryReadsThem) {
  for (const char* text : {"", "0", "42", "  -17abc", "+3", "+-3", "x1", "\t\n 8", "9223372036854775807",
                           "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
                           "123456789012345678901234567890", "00000000000000000000000000012"}) {
    EXPECT_EQ(LeadingNumber(text), std::strtoll(text, nullptr, 10)) << text;
  }
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"abc", 0},
      {"", 0},
      {"-1", -1},
      {"  7x", 7},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.expected) << c.text;
}

// The plain integer the grouped paths and the work file's count accept:
// digits after a minus sign at most, no plus, no blanks.
TEST(WholeNumber, PlainIntegersAreDigitsAfterAnOptionalMinus) {
  const struct {
    const char* text;
    bool plain;
  } cases[] = {{"0", true},   {"007", true}, {"-12", true}, {"", false},  {"-", false},
               {"+5", false}, {" 7", false}, {"7 ", false}, {"1e2", false}, {"--5", false}};
  for (const auto& c : cases) EXPECT_EQ(IsPlainInteger(c.text), c.plain) << c.text;
  // A range of a text: its characters from 'from' up to 'to', none past its end.
  EXPECT_TRUE(AllDigits("ab12cd", 2, 4));
  EXPECT_FALSE(AllDigits("ab12cd", 2, 5));
  EXPECT_FALSE(AllDigits("12", 1, 1));
  EXPECT_FALSE(AllDigits("12", 1, 3));
}

}  // namespace
}  // namespace qex

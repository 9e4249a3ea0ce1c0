#include "framework/odbc/connection_attributes.h"

#include <gtest/gtest.h>

namespace qex {
namespace {

// The parts as the driver manager splits them, with each value's place in
// the text (what a rewrite of one value replaces).
TEST(ConnectionAttributes, SplitsAsTheDriverManagerDoes) {
  const std::string text = " Driver = SQLite3 ;PWD={a;b}}c} ;bare;=x;pqopt={password=q};Port= 5432";
  const std::vector<ConnectionAttribute> parts = ParseConnectionAttributes(text);
  const struct {
    const char* key;
    const char* value;
    const char* raw;  // the text between valueStart and valueEnd
  } expected[] = {
      {"Driver", "SQLite3", "SQLite3 "},
      {"PWD", "a;b}c", "{a;b}}c} "},
      {"bare", "", ""},
      {"pqopt", "password=q", "{password=q}"},
      {"Port", "5432", "5432"},
  };
  ASSERT_EQ(parts.size(), std::size(expected));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].key, expected[i].key);
    EXPECT_EQ(parts[i].value, expected[i].value) << expected[i].key;
    EXPECT_EQ(text.substr(parts[i].valueStart, parts[i].valueEnd - parts[i].valueStart), expected[i].raw)
        << expected[i].key;
  }
  EXPECT_EQ(FindAttribute(parts, {"port", "x"})->value, "5432");
  EXPECT_EQ(FindAttribute(parts, {"UID"}), nullptr);
}

TEST(ConnectionAttributes, TheLastSettingOfAKeyIsTheOneKept) {
  const std::vector<ConnectionAttribute> parts = ParseConnectionAttributes("OPTION=1;DSN=a;Options=3;dsn=b;");
  EXPECT_EQ(LastAttribute(parts, {"OPTION", "OPTIONS"})->value, "3");
  EXPECT_EQ(LastAttribute(parts, {"DSN"})->value, "b");
  EXPECT_EQ(FindAttribute(parts, {"DSN"})->value, "a");
}

}  // namespace
}  // namespace qex

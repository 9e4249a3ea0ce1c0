// The array literals of PostgreSQL's multi-row inserts, and which values
// may travel in them.
#include "mover/postgres/array_insert.h"

#include <gtest/gtest.h>

#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

// Checks the text that AppendArrayElement and ArrayInsertText build, and the verdicts of
// InPlainForm, against fixed strings, so no database is needed. The first two belong together: one
// fills an array with a column's values, the other writes the statement that takes one array per
// column. InPlainForm decides by a value's kind whether its text is plain.
TEST(ArrayInsert, ElementsAreQuotedSoThatEveryTextComesBackAsItWas) {
  std::string array = "{";
  AppendArrayElement(array, "plain", false);
  AppendArrayElement(array, "", false);
  AppendArrayElement(array, "NULL", false);
  AppendArrayElement(array, "", true);
  AppendArrayElement(array, "a\"b\\c,{d} e", false);
  // Only the flag makes a NULL: the text "NULL" stays quoted, the flagged element is bare. Commas
  // come before every element but the first, and the closing brace is not AppendArrayElement's
  // work.
  EXPECT_EQ(array, R"({"plain","","NULL",NULL,"a\"b\\c,{d} e")");
}

TEST(ArrayInsert, TheStatementCastsEachColumnsArrayToItsBareType) {
  EXPECT_EQ(ArrayInsertText("w.s.t", test::ColumnsNamed({"PK_A", "B"}), {"int4", "varchar"}),
            "INSERT INTO w.s.t (PK_A , B ) SELECT * FROM unnest(CAST(? AS int4[]) , CAST(? AS varchar[]))");
}

TEST(ArrayInsert, OnlyNumbersAndDatesInTheirPlainFormTravel) {
  struct Case {
    const char* value;
    ValueKind kind;
    bool plain;
  };
  const Case cases[] = {
      {"-12", ValueKind::kInteger, true},       {"007", ValueKind::kInteger, true},
      {"+5", ValueKind::kInteger, false},       {" 7", ValueKind::kInteger, false},
      {"", ValueKind::kInteger, false},         {"-", ValueKind::kInteger, false},
      {"1.5", ValueKind::kInteger, false},      {"-12.50", ValueKind::kDecimal, true},
      {"3", ValueKind::kDecimal, true},         {".5", ValueKind::kDecimal, false},
      {"5.", ValueKind::kDecimal, false},       {"1e2", ValueKind::kDecimal, false},
      {"1.2.3", ValueKind::kDecimal, false},    {"2001-02-03", ValueKind::kDate, true},
      {"2001-2-3", ValueKind::kDate, false},    {"20010203", ValueKind::kDate, false},
      {"2001-02-03 ", ValueKind::kDate, false}, {"any \"text\"", ValueKind::kText, true},
  };
  for (const Case& c : cases) EXPECT_EQ(InPlainForm(c.value, c.kind), c.plain) << c.value;
}

}  // namespace
}  // namespace qex

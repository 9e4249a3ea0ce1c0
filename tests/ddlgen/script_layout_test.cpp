// The layout rules of the scripts that the worked example does not reach.
#include <gtest/gtest.h>

#include "ddlgen/ddl_scripts.h"

namespace qex {
namespace {

// A keyPosition above zero puts the column in the key; 0 and negative ones leave it out, as the -3
// below shows. Of nullable, "no" gives "not null", while "Y" and the empty text give blanks.
DdlColumn Column(const std::string& name, int keyPosition, const std::string& nullable = "Y") {
  DdlColumn column;
  column.column_name = name;
  column.view_column_name = name;
  column.data_type = "int";
  column.key_position = static_cast<std::int8_t>(keyPosition);
  column.nullable = nullable;
  return column;
}

DdlTable Table(const std::string& viewLevel = "detail") {
  DdlTable table;
  table.table_name = "t";
  table.view_name = "v";
  table.view_level = viewLevel;
  table.table_storage = "D";
  table.index_storage = "I";
  return table;
}

TEST(ScriptLayout, ColumnNamesFillToThirtyOneCharacters) {
  const DdlColumnList columns = {Column(std::string(30, 'a'), 0), Column(std::string(31, 'b'), 0, "no"),
                                 Column(std::string(40, 'c'), 0, "")};
  const auto lines = TableScriptLines("s", Table(), columns, kFilegroupDialect);
  // Thirty characters get one blank to reach 31, then the fixed ten; names of 31 and 40 get the
  // ten alone, so a longer name is neither cut nor run into its type.
  EXPECT_EQ(lines[2], "    (  " + std::string(30, 'a') + " " + std::string(10, ' ') + "int      \n");
  EXPECT_EQ(lines[3], "    ,  " + std::string(31, 'b') + std::string(10, ' ') + "int    not null \n");
  EXPECT_EQ(lines[4], "    ,  " + std::string(40, 'c') + std::string(10, ' ') + "int      \n");
}

TEST(ScriptLayout, KeyLinesFollowColumnOrderAndOpenAtKeyPositionOne) {
  // Without a key column no constraint: its index storage goes with it.
  const auto noKey = TableScriptLines("s", Table(), {Column("a", 0), Column("b", -3)}, kFilegroupDialect);
  // Two lines precede the columns and two columns follow them, so index 4 is the closing
  // parenthesis.
  EXPECT_EQ(std::vector<std::string>(noKey.begin() + 4, noKey.end()),
            (std::vector<std::string>{"    ) \n", "  on D  \n", " ; "}));

  const auto secondFirst =
      TableScriptLines("s", Table(), {Column("b", 2), Column("a", 1), Column("c", 0)}, kTablespaceDialect);
  // b is listed first and so is written first, but its position 2 gives it the comma; the
  // parenthesis goes to a, whose position is 1.
  EXPECT_EQ(secondFirst[6], "       , b \n");
  EXPECT_EQ(secondFirst[7], "       ( a \n");
  EXPECT_EQ(secondFirst[8], "       )   \n");
  EXPECT_EQ(secondFirst.back(), " ;");
}

TEST(ScriptLayout, OnlyASmallDOpensTheDetailFilter) {
  const struct {
    const char* level;
    bool filtered;
  } cases[] = {{"detail", true}, {"d", true}, {"Detail", false}, {"", false}, {"summary", false}};
  for (const auto& c : cases) {
    const auto lines = ViewScriptLines("s", Table(c.level), {Column("a", 1)});
    const std::string script = [&] {
      std::string text;
      for (const auto& line : lines) text += line;
      return text;
    }();
    const std::string ending = c.filtered ? "    from s.t \n    where level_col = 'detail' \n \n  ;"
                                          : "    from s.t \n ;";
    // Without this check a shorter script would wrap the unsigned difference below, and substr
    // would throw instead of the test failing.
    ASSERT_GE(script.size(), ending.size());
    EXPECT_EQ(script.substr(script.size() - ending.size()), ending) << c.level;
  }
}

}  // namespace
}  // namespace qex

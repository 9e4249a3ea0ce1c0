/*
 * Checks how ReadSqlStatement cuts a script file into statements. All tests but the last go
 * through ReadAll, which writes the script to a temporary file, reads it until statementFound
 * turns false and returns the texts for comparison. Scripts built around kLineBufferWidth cover
 * the seams between the pieces in which a long line is read. The last test calls the reader
 * directly, because there the read itself has to fail.
 */
#include "sqlrun/sql_statement_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

using test::TempDir;
using test::WriteFile;

// Every statement the reader produces from the script, in order.
std::vector<std::string> ReadAll(const std::string& script) {
  TempDir dir;
  WriteFile(dir.File("script.sql"), script);
  SqlScript file;
  file.fileName = dir.File("script.sql");
  // An EXPECT, since gtest's ASSERT macros need a function that returns void; after a failed open
  // the reads below still run.
  EXPECT_TRUE(file.Open());
  std::vector<std::string> statements;
  std::string text;
  // The bound keeps a reader that never reports the end from looping forever. A script of more
  // than 1000 statements would fail the check after the loop, as that read would still find one.
  for (int guard = 0; guard < 1000; ++guard) {
    EXPECT_EQ(ReadSqlStatement(file, text), 1);
    // The end is told by statementFound, not by an empty text: a lone ";" gives an empty statement
    // that counts and has to be kept in the list.
    if (!file.statementFound) {
      EXPECT_EQ(text, "");
      break;
    }
    statements.push_back(text);
  }
  // Once the end is reached, every further read finds nothing.
  EXPECT_EQ(ReadSqlStatement(file, text), 1);
  EXPECT_FALSE(file.statementFound);
  return statements;
}

struct ReadingCase {
  const char* rule;
  std::string script;
  std::vector<std::string> statements;
};

TEST(ReadSqlStatement, ReadingRules) {
  const ReadingCase cases[] = {
      {"one statement a line", "SELECT 1;\nSELECT 2;\n", {"SELECT 1", "SELECT 2"}},
      {"lines are joined with nothing between", "SELECT a\nFROM t;\nSELECT a \n FROM t;\n",
       {"SELECT aFROM t", "SELECT a  FROM t"}},
      {"the rest of the line after the ; is dropped", "SELECT 1; SELECT 2;\nSELECT 3; -- three\n",
       {"SELECT 1", "SELECT 3"}},
      {"a ; inside a quoted string ends the statement", "INSERT INTO t VALUES ('a;b');\nSELECT 4;\n",
       {"INSERT INTO t VALUES ('a", "SELECT 4"}},
      {"comment lines are skipped, also inside a statement and with a ;",
       "* heading; not a statement\nSELECT a,\n* between the lines;\n b FROM t;\n*\n", {"SELECT a, b FROM t"}},
      {"a * after blanks is not a comment", "  * 2;\n", {"  * 2"}},
      {"blank lines are part of the statement", "SELECT\n\n   \n1;\n", {"SELECT   1"}},
      {"a blank line after the last ; gives an empty statement", "SELECT 1;\n\n", {"SELECT 1", ""}},
      {"lines of blanks after the last ; give one statement of blanks", "SELECT 1;\n \n  \n", {"SELECT 1", "   "}},
      {"the last statement needs no ;", "SELECT 1;\nSELECT\n 2\n", {"SELECT 1", "SELECT 2"}},
      {"the last line needs no line feed", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
      {"a statement on the last line without line feed ends at its ;", "SELECT 1; x", {"SELECT 1"}},
      {"an empty script has no statement", "", {}},
      {"a script of comments has no statement", "* one\n*two;\n", {}},
      {"a script ending in comments after the last ;", "SELECT 1;\n* end\n", {"SELECT 1"}},
      {"a lone ; is an empty statement", ";\nSELECT 1;\n", {"", "SELECT 1"}},
      {"a carriage return before the line feed belongs to the line end", "SELECT a\r\nFROM t;\r\n\r\n",
       {"SELECT aFROM t", ""}},
      {"a carriage return elsewhere is kept", "SELECT '\r'\nFROM t;\n", {"SELECT '\r'FROM t"}},
  };
  for (const ReadingCase& c : cases) {
    EXPECT_EQ(ReadAll(c.script), c.statements) << c.rule;
  }
}

TEST(ReadSqlStatement, LongLinesAreReadInPiecesAndJoinedBack) {
  // "SELECT '" has 8 characters, so 8 + (kLineBufferWidth - 8) fills the piece and "yz';" falls
  // into the next one.
  const std::string head = "SELECT '" + std::string(kLineBufferWidth - 8, 'x');  // exactly one piece
  const std::string line = head + "yz';";
  const std::vector<std::string> statements = ReadAll(line + "\nSELECT 2;\n");
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0], head + "yz'");
  EXPECT_EQ(statements[1], "SELECT 2");

  // A statement of several long lines has no length limit of its own.
  const std::string value(3 * kLineBufferWidth + 17, 'v');
  // The middle line alone takes three full pieces and a rest of 17 characters; the quotes stand on
  // lines of their own, so the joins between lines are covered too.
  EXPECT_EQ(ReadAll("INSERT INTO t VALUES ('\n" + value + "\n');\n"),
            std::vector<std::string>{"INSERT INTO t VALUES ('" + value + "')"});
}

TEST(ReadSqlStatement, APieceBeginningWithAStarIsAComment) {
  const std::string head(kLineBufferWidth, 'a');
  // The star stands in the middle of its line but is the first character of the second piece, so
  // the rest of that line is dropped and "b" follows the head directly.
  EXPECT_EQ(ReadAll(head + "* skipped piece\nb;\n"), std::vector<std::string>{head + "b"});
  // The ";" of a skipped piece does not end the statement either.
  EXPECT_EQ(ReadAll(head + "*;\nb;\n"), std::vector<std::string>{head + "b"});
}

TEST(ReadSqlStatement, ALineEndAfterAFullPieceIsNoExtraLine) {
  const std::string head(kLineBufferWidth, 'a');
  EXPECT_EQ(ReadAll(head + "\nb;\n"), std::vector<std::string>{head + "b"});
  EXPECT_EQ(ReadAll(head + "\r\nb;\r\n"), std::vector<std::string>{head + "b"});
  // One character more than a piece: the second piece holds the last "a" and the line end, and the
  // ";" on the next line adds nothing to the text.
  EXPECT_EQ(ReadAll("x" + head + "\r\n;\n"), std::vector<std::string>{"x" + head});
  // A last line of exactly one piece without line feed is still taken.
  EXPECT_EQ(ReadAll("SELECT 1;\n" + head), (std::vector<std::string>{"SELECT 1", head}));
}

TEST(ReadSqlStatement, AFileThatCannotBeReadGivesNoStatement) {
  // Reading this process's memory from address 0 fails with an I/O error.
  SqlScript file;
  file.fileName = "/proc/self/mem";
  ASSERT_TRUE(file.Open());
  // Filled beforehand, so that the last check shows the reader empties the text on failure as
  // well.
  std::string text = "left over";
  // A failed read returns 0, while the end of a script returns 1; statementFound is false in both
  // cases.
  EXPECT_EQ(ReadSqlStatement(file, text), 0);
  EXPECT_FALSE(file.statementFound);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace qex

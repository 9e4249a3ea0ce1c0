// Backslashes, which a server may read as escapes in string literals
// (MariaDB by default, PostgreSQL with standard_conforming_strings off):
// values, table names and message texts holding \, \' and \\ arrive
// unchanged under either setting, in the tables loaded and in the message
// and audit rows, because every value is bound and none is spliced.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/run/message_catalogue.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

// a\b\'c\\d'e
const std::string kText = "a\\b\\'c\\\\d'e";

struct Setting {
  Kind kind;
  const char* name;
  std::string connectionSuffix;  // what the session is switched to
  bool escapes;                  // whether a literal's backslash is an escape then
};

std::vector<Setting> Settings() {
  return {{Kind::kSqlite, "SQLite", "", false},
          {Kind::kPostgres, "PostgreSQL", "", false},
          {Kind::kPostgres, "PostgreSQLWithBackslashEscapes", "ConnSettings=SET standard_conforming_strings=off;", true},
          {Kind::kMariaDb, "MariaDB", "", true},
          {Kind::kMariaDb, "MariaDBWithoutBackslashEscapes",
           "INITSTMT=SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');", false}};
}

class Backslashes : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(GetParam().kind);
    db_ = std::make_unique<TestDatabase>(GetParam().kind);
    db_->CreateLogTables();
    connection_ = db_->connectionString() + GetParam().connectionSuffix;
  }

  // The name quoted as an identifier of the database.
  std::string Quoted(const std::string& name) const {
    const char quote = GetParam().kind == Kind::kMariaDb ? '`' : '"';
    return quote + name + quote;
  }

  std::vector<std::string> Side(const std::string& side, const std::string& table) const {
    std::vector<std::string> arguments = {
        (side == "In" ? "DBConnectionInParameter=" : "DBConnectionOutParameter=") + connection_,
        side + "TableName=" + table};
    for (const std::string& naming : db_->NamingArguments(side)) arguments.push_back(naming);
    return arguments;
  }

  // A run's arguments: the sides, the options, and messages and audit rows
  // into the tables of the output side.
  static std::vector<std::string> Run(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> arguments = {"ErrorMessageOutput=TargetDatabase", "Audit=Yes"};
    for (const std::vector<std::string>& part : parts) arguments.insert(arguments.end(), part.begin(), part.end());
    return arguments;
  }

  std::vector<std::string> MessageTexts(const std::string& number) const {
    std::vector<std::string> texts;
    for (const Row& row : db_->Query("SELECT message_text FROM dw_message_table WHERE message_number = '" + number +
                                     "'")) {
      texts.push_back(row[0].value_or("NULL"));
    }
    return texts;
  }

  std::unique_ptr<TestDatabase> db_;
  std::string connection_;
  TempDir dir_;
};

TEST_P(Backslashes, AValueATableNameAndAMessageTextArriveUnchanged) {
  const std::string src = Quoted("s" + kText);
  const std::string dst = Quoted("d" + kText);
  db_->Execute({"CREATE TABLE " + src + " (pk_id integer PRIMARY KEY, v varchar(40))",
                "CREATE TABLE " + dst + " (pk_id integer PRIMARY KEY, v varchar(40))"});
  const std::string work = dir_.File("t.dat");
  const std::string line = "2~1~0~" + kText + "~0~\n";
  WriteFile(work, "2~pk_id~1~4~10~0~0~v~0~12~40~0~1~\n" + line);

  // A value loaded from the work file, unloaded again and carried to another table.
  ProgramResult r =
      RunProgram("QEXU001", Run({Side("Out", src), {"WorkFileName=" + work, "DataMovementOption=Load"}}));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(db_->Query("SELECT v FROM " + src), (Rows{{kText}}));
  db_->Execute({"DELETE FROM dw_audit_table", "DELETE FROM dw_message_table"});
  r = RunProgram("QEXU001", Run({Side("In", src), Side("Out", dst), {"WorkFileName=" + work}}));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(ReadFile(work).find("\n" + line), std::string::npos) << ReadFile(work);
  EXPECT_EQ(db_->Query("SELECT v FROM " + dst), (Rows{{kText}}));

  // The table names in the audit rows and in the parameters' message.
  const Rows audit = db_->Query("SELECT field_name FROM dw_audit_table ORDER BY field_name");
  std::vector<std::string> fields;
  for (const Row& row : audit) fields.push_back(row[0].value_or("NULL"));
  const std::vector<std::string> expected = {
      "Num Recs Deleted from OutTable:" + db_->QualifiedName(dst),
      "Num Recs Inserted to OutTable:" + db_->QualifiedName(dst),
      "Num Recs Read from InTable:" + db_->QualifiedName(src),
      "Num Recs Read from WorkFile:" + work,
      "Num Recs Updated in OutTable:" + db_->QualifiedName(dst),
      "Num Recs Written to WorkFile:" + work};
  EXPECT_EQ(fields, expected);
  const std::vector<std::string> started = MessageTexts("QEXI0002");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(started[0].find("::InTableName=" + src + "::"), std::string::npos) << started[0];

  // A failing statement of a script, quoted into the message table: it
  // fails whichever way the server reads its literal. Before it, a literal
  // of two backslashes shows which way the programs' sessions read them.
  const std::string statement = "INSERT INTO no_such_table VALUES ('" + kText + "')";
  WriteFile(dir_.File("script.sql"),
            "CREATE TABLE probe (v varchar(10));\nINSERT INTO probe VALUES ('\\\\');\n" + statement + ";\n");
  r = RunProgram("QEXU002", Run({{"DBConnectionOutParameter=" + connection_, "SQLFileName=" + dir_.File("script.sql")},
                                 db_->NamingArguments("Out")}));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "") << "rows the message table refused";
  EXPECT_EQ(db_->Query("SELECT v FROM probe"), (Rows{{GetParam().escapes ? "\\" : "\\\\"}}));
  EXPECT_EQ(MessageTexts("QEXS0132"), (std::vector<std::string>{std::string(msg::QEXS0132.text) + statement + "***"}));
}

INSTANTIATE_TEST_SUITE_P(Databases, Backslashes, ::testing::ValuesIn(Settings()),
                         [](const ::testing::TestParamInfo<Setting>& setting) { return std::string(setting.param.name); });

}  // namespace
}  // namespace qex::test

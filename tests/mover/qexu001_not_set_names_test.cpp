// QEXU001 with the default TargetDatabase (SQLSERVER2000: catalog.schema.table)
// on databases where the table is not named so, and without the naming
// parameters: the name holds "Not Set", and each failure on such a name is
// followed by one message that says which parameters would name the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

const std::string kHeader = "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";

// The texts of the lines of message number 'number'.
std::vector<std::string> TextsOf(const ProgramResult& r, const std::string& number) {
  std::vector<std::string> texts;
  const std::string mark = "Error Message Number=" + number + "; Severity=S; Error Message=";
  for (const std::string& line : r.ErrLines()) {
    const std::size_t at = line.find(mark);
    if (at != std::string::npos) texts.push_back(line.substr(at + mark.size()));
  }
  return texts;
}

const std::string kHint =
    "The table's name holds \"Not Set\", the value of a naming parameter that was not given. The name, and the "
    "parameters that would name the table, are as follows:";

class MoverNotSetNames : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped()) return;
    db().Execute({"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))",
                  "INSERT INTO dst VALUES (1, 'one')"});
    WriteFile(work_, kHeader + "2~2~0~two~0~\n");
  }
  ProgramResult Run(const std::vector<std::string>& arguments) const {
    return RunMover(Join({"DBConnectionOutParameter=" + db().connectionString(), "WorkFileName=" + work_},
                         arguments));
  }

  TempDir dir_;
  std::string work_ = dir_.File("dst.dat");
};

TEST_P(MoverNotSetNames, AFailureOnANameThatHoldsNotSetSaysWhichParametersToSet) {
  const std::string schema = db().schema();
  const std::string both = "set OutCatalogName and OutSchemaName, or TargetDatabase=MSACCESS (the table alone)***";
  const struct {
    std::vector<std::string> arguments;
    std::string failure;  // the message the hint follows
    std::string hint;
  } cases[] = {
      {{"OutTableName=dst", "DataMovementOption=Load"}, "QEXS0011", "Not Set.Not Set.dst: " + both},
      {{"OutTableName=dst", "OutSchemaName=" + schema, "DataMovementOption=Load"}, "QEXS0011",
       "Not Set." + schema + ".dst: set OutCatalogName, or TargetDatabase=ORACLE9 (schema.table) or "
       "TargetDatabase=MSACCESS (the table alone)***"},
      {{"OutTableName=dst", "TargetDatabase=ORACLE9", "DataMovementOption=Load"}, "QEXS0011",
       "Not Set.dst: set OutSchemaName, or TargetDatabase=MSACCESS (the table alone)***"},
      {{"InTableName=dst", "DataMovementOption=Unload", "DBConnectionInParameter=" + db().connectionString()},
       "QEXS0005", "Not Set.Not Set.dst: set InCatalogName and InSchemaName, or SourceDatabase=MSACCESS (the "
                   "table alone)***"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Run(c.arguments);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const Numbers steps = Steps(r);
    ASSERT_GE(steps.size(), 3U) << r.err;
    EXPECT_EQ(Numbers(steps.begin(), steps.begin() + 3), (Numbers{c.failure, "QEXS0302", "QEXS0001"})) << r.err;
    EXPECT_EQ(TextsOf(r, "QEXS0302"), std::vector<std::string>{kHint + c.hint}) << r.err;
  }
  // Named as the database names it, the same load says nothing of it.
  const ProgramResult named = RunMover(Join(TableArguments(db(), "Out", "dst"),
                                            {"WorkFileName=" + work_, "DataMovementOption=Load"}));
  EXPECT_EQ(named.exitStatus, 0) << named.err;
  EXPECT_EQ(named.err.find("QEXS0302"), std::string::npos) << named.err;
}

// The log tables are named by the same parameters: audit rows and message
// rows that cannot be written are followed by the hint once in the run.
TEST_P(MoverNotSetNames, TheLogTablesHintOnceWhereTheirWritesFail) {
  const std::string hint = kHint + "Not Set.Not Set.dw_audit_table: set OutCatalogName and OutSchemaName, or "
                                   "TargetDatabase=MSACCESS (the table alone)***";
  const std::vector<std::string> load = {"OutTableName=dst", "DataMovementOption=Load", "Audit=Yes"};
  const ProgramResult audit = Run(load);
  EXPECT_EQ(TextsOf(audit, "QEXS0203").size(), 4U) << audit.err;
  EXPECT_EQ(TextsOf(audit, "QEXS0302").size(), 2U) << "the table's and the audit table's\n" << audit.err;
  EXPECT_EQ(TextsOf(audit, "QEXS0302").back(), hint) << audit.err;
  const Numbers steps = Steps(audit);
  ASSERT_GE(steps.size(), 2U);
  EXPECT_EQ(Numbers(steps.end() - 7, steps.end()),
            (Numbers{"QEXI0235", "QEXS0203", "QEXS0302", "QEXS0203", "QEXS0203", "QEXS0203", "QEXI0003"}))
      << audit.err;

  const ProgramResult messages = Run({"OutTableName=dst", "DataMovementOption=Load", "ErrorMessageOutput=TargetDatabase"});
  // Every line reaches the console instead, the hint after the first ones.
  const std::vector<std::string> hints = TextsOf(messages, "QEXS0302");
  ASSERT_EQ(hints.size(), 2U) << messages.err;
  EXPECT_EQ(hints[0], kHint + "Not Set.Not Set.dw_message_table: set OutCatalogName and OutSchemaName, or "
                              "TargetDatabase=MSACCESS (the table alone)***")
      << messages.err;
  EXPECT_EQ(MessageNumbers(messages.err)[0], "QEXI0001") << messages.err;
  EXPECT_EQ(MessageNumbers(messages.err)[1], "QEXS0302") << messages.err;
}

INSTANTIATE_TEST_SUITE_P(Servers, MoverNotSetNames, ::testing::Values(TestDatabase::kPostgres, TestDatabase::kMariaDb),
                         KindParamName());

}  // namespace
}  // namespace qex::test

// The customer example end to end, for both dialects, byte for byte.
#include <gtest/gtest.h>

#include "tests/ddlgen/ddl_warehouse.h"

namespace qex::test {
namespace {

// Expected table script of QEXU003, compared byte for byte with the file it writes, so the blanks
// at line ends count, as does the last line, which ends in a blank and no newline. Both tests use
// it: one passes output-side names, the other input-side names, and the text must come out the
// same.
const char kFilegroupTableScript[] =
    "drop table dw.customer ; \n"
    "\n"
    "create table dw.customer \n"
    "    (  customer_id                              int    not null \n"
    "    ,  customer_name                            varchar(50)      \n"
    "    ,  region_code                              char(2)    not null \n"
    "    ,  constraint          pk_customer      primary key\n"
    "       ( customer_id \n"
    "       , region_code \n"
    "       )   \n"
    "       on INDEX01 \n"
    "    ) \n"
    "  on DATA01  \n"
    " ; ";

// QEXU004's form of the same table. It departs from the filegroup text in three places: the key's
// index is placed by "using index tablespace", the table by "tablespace", and the last line has no
// blank after the semicolon.
const char kTablespaceTableScript[] =
    "drop table dw.customer ; \n"
    "\n"
    "create table dw.customer \n"
    "    (  customer_id                              int    not null \n"
    "    ,  customer_name                            varchar(50)      \n"
    "    ,  region_code                              char(2)    not null \n"
    "    ,  constraint          pk_customer      primary key\n"
    "       ( customer_id \n"
    "       , region_code \n"
    "       )   \n"
    "       using index tablespace INDEX01 \n"
    "    ) \n"
    "  tablespace DATA01  \n"
    " ;";

// One text serves both programs, as a view names no storage. The view's column list and the select
// list pair by position: name stands for customer_name and region for region_code.
const char kViewScript[] =
    "drop view dw.v_customer;  \n"
    " \n"
    "create view dw.v_customer \n"
    "    (  customer_id \n"
    "    ,  name \n"
    "    ,  region \n"
    "    ) \n"
    "    as select\n"
    "       customer_id \n"
    "    ,  customer_name \n"
    "    ,  region_code \n"
    "    from dw.customer \n"
    "    where level_col = 'detail' \n"
    " \n"
    "  ;";

class WorkedExample : public ::testing::TestWithParam<TestDatabase::Kind> {};

TEST_P(WorkedExample, BothDialectsWriteTheExampleScriptsExactly) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  warehouse.AddCustomer();

  const ProgramResult filegroup = RunProgram("QEXU003", warehouse.Arguments());
  EXPECT_EQ(filegroup.exitStatus, 0) << filegroup.err;
  EXPECT_EQ(MessageNumbers(filegroup.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")), kFilegroupTableScript);
  EXPECT_EQ(ReadFile(warehouse.ViewFile("v_customer")), kViewScript);

  // QEXU004 gets its settings through the profile; the argument list holds TargetDatabase at most
  // and is empty on PostgreSQL.
  std::vector<std::string> naming;
  if (GetParam() != TestDatabase::kPostgres) naming.push_back("TargetDatabase=MSACCESS");
  const ProgramResult tablespace = RunProgram("QEXU004", naming, "", {warehouse.WriteProfile()});
  EXPECT_EQ(tablespace.exitStatus, 0) << tablespace.err;
  EXPECT_EQ(MessageNumbers(tablespace.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
  // This run writes over the file QEXU003 left, so the tablespace text can only match if the
  // script was replaced.
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")), kTablespaceTableScript);
  EXPECT_EQ(ReadFile(warehouse.ViewFile("v_customer")), kViewScript);
}

// The input-side names stand in for the output side; tracing shows every
// step in order after the echo.
TEST_P(WorkedExample, InputSideNamesAndTraces) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  warehouse.AddCustomer();
  std::vector<std::string> arguments;
  arguments.push_back("DBConnectionInParameter=" + warehouse.db.connectionString());
  arguments.push_back("InSchemaName=dw");
  if (GetParam() == TestDatabase::kPostgres) {
    arguments.push_back("InCatalogName=" + warehouse.db.catalog());
  } else {
    arguments.push_back("TargetDatabase=MSACCESS");
  }
  arguments.push_back("DebugLevel=1");

  const ProgramResult result = RunProgram("QEXU003", arguments);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")), kFilegroupTableScript);
  const std::vector<std::string> out = result.OutLines();
  // Must stop the test here: out[2] and begin() + 3 below would run past the end of a shorter
  // output.
  ASSERT_GE(out.size(), 3u);
  // Only InSchemaName was passed, so this echo line shows its value reaching the output side.
  EXPECT_EQ(out[2], "OutSchemaName=dw");
  // Compared through to the end of the output, so an extra, lost or swapped trace line fails. Each
  // step closes before the next begins, all inside the QEXU003 pair, and f3000 appears once for
  // the one table.
  EXPECT_EQ(std::vector<std::string>(out.begin() + 3, out.end()),
            (std::vector<std::string>{"Begin QEXU003", "Begin f1000_initialise_part1", "End f1000_initialise_part1",
                                      "Begin f1000_initialise_part2", "End f1000_initialise_part2",
                                      "Begin f3000_process_table_record", "End f3000_process_table_record",
                                      "Begin f4000_eoj", "End f4000_eoj", "End QEXU003"}));
}

QEX_ON_EVERY_DATABASE(WorkedExample);

}  // namespace
}  // namespace qex::test

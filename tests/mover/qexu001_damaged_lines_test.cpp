// QEXU001 loading work files with a damaged data line: the records before it
// are loaded, the line is refused naming its record and what is wrong with
// it, nothing is invented from it, and the run ends with status 1; loads in
// groups (CommitInterval) end exactly alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

const std::string kHeader = "3~pk_id~1~4~10~0~0~name~0~12~30~0~1~note~0~12~30~0~1~\n";
const std::string kGood = "3~1~0~a~0~n1~0~\n3~2~0~b~0~~1~\n";

class MoverDamagedLines : public WarehouseTest {};

TEST_P(MoverDamagedLines, ADamagedLineStopsTheLoadAfterTheRecordsBeforeIt) {
  struct Case {
    std::string line;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"2~3~0~c~0~\n", "it announces 2 values, the header describes 3 columns"},
      {"\n", "the line is empty"},
      {"-5~\n", "it announces -5 values, the header describes 3 columns"},
      {"3~3~0~c~0~\n", "it ends after 2 of the 3 values and null flags it announces"},
      {"3~3~0~c~2~n~0~\n", "the null flag of value 2 is neither 0 nor 1"},
      {std::string("3~3~0~c\0d~0~n~0~\n", 17), "value 2 holds a NUL byte"},
      {"3~3~0~c~0~n~0~x~0~\n", "it holds more than the 3 values and null flags it announces"},
  };
  // A table without a key: a line taken for the previous record again would
  // show as a duplicate row.
  db().Execute({"CREATE TABLE dst (pk_id integer, name varchar(30), note varchar(30))"});
  TempDir dir;
  const std::string work = dir.File("dst.dat");
  for (const Case& c : cases) {
    for (const std::string interval : {"1", "2", "10"}) {
      SCOPED_TRACE(c.fault + ", CommitInterval=" + interval);
      db().Execute({"DELETE FROM dst", "DELETE FROM dw_audit_table"});
      WriteFile(work, kHeader + kGood + c.line + "3~4~0~d~0~n4~0~\n");
      const ProgramResult r = RunMover(Join(TableArguments(db(), "Out", "dst"),
                                            {"WorkFileName=" + work, "DataMovementOption=Load", "Audit=Yes",
                                             "InsertUpdateOption=InsertOnly", "CommitInterval=" + interval}));
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      EXPECT_EQ(MessageNumbers(r.err),
                (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0229", "QEXS0018", "QEXS0001", "QEXI0235",
                                          "QEXI0003"}))
          << r.err;
      EXPECT_NE(r.err.find("rejected); record 3 failed; after mending it, rerun with FirstRecord=3***"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("Error Message Number=QEXS0229; Severity=S; Error Message=A data line of the work file "
                           "is not a record of its header"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("are as follows:record 3: " + c.fault + "***"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Value of WorkFileName is as follows:" + work + "***"), std::string::npos) << r.err;
      EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst ORDER BY pk_id"),
                (Rows{{"1", "a", "n1"}, {"2", "b", std::nullopt}}));
      std::vector<std::string> audit;
      for (const Row& row : db().Query("SELECT total_rows FROM dw_audit_table ORDER BY field_name")) {
        audit.push_back(*row[0]);
      }
      EXPECT_EQ(audit, (std::vector<std::string>{"0", "2", "2", "0"}));  // deleted, inserted, read, updated
    }
  }
}

QEX_ON_EVERY_DATABASE(MoverDamagedLines);

}  // namespace
}  // namespace qex::test

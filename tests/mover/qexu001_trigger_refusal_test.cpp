// QEXU001 on a table whose own trigger refuses some rows: SQLite's
// RAISE(ABORT, ...), PostgreSQL's RAISE EXCEPTION (P0001) and MariaDB's
// SIGNAL SQLSTATE '45000' refuse the record as a constraint would, so that
// with a reject file the record goes there and the load goes on, with or
// without groups; without one the load stops at it, as at any refused record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

// The same trigger on each database: a row named 'refused' is not taken.
std::vector<std::string> RefusingTrigger(TestDatabase::Kind kind) {
  switch (kind) {
    case TestDatabase::kSqlite:
      return {"CREATE TRIGGER dst_refuses BEFORE INSERT ON dst WHEN NEW.name = 'refused' "
              "BEGIN SELECT RAISE(ABORT, 'the trigger refuses the row'); END"};
    case TestDatabase::kPostgres:
      return {"CREATE OR REPLACE FUNCTION dst_refuses() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.name = 'refused' THEN RAISE EXCEPTION 'the trigger refuses the row'; END IF; "
              "RETURN NEW; END $$",
              "CREATE TRIGGER dst_refuses BEFORE INSERT ON dst FOR EACH ROW EXECUTE FUNCTION dst_refuses()"};
    case TestDatabase::kMariaDb:
      return {"CREATE TRIGGER dst_refuses BEFORE INSERT ON dst FOR EACH ROW IF NEW.name = 'refused' THEN "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'the trigger refuses the row'; END IF"};
  }
  return {};
}

class MoverTriggerRefusal : public WarehouseTest {
 protected:
  void Reset() const {
    db().Execute({"DROP TABLE IF EXISTS dst", kCreateDst});
    db().Execute(RefusingTrigger(db().kind()));
    std::remove(rejects_.c_str());
  }
  ProgramResult Load(const std::vector<std::string>& extra) const {
    const std::vector<std::string> load = {"WorkFileName=" + work_, "DataMovementOption=Load",
                                           "InsertUpdateOption=InsertThenUpdate"};
    return RunMover(Join(Join(TableArguments(db(), "Out", "dst"), load), extra));
  }
  Rows Table() const { return db().Query("SELECT pk_id, name FROM dst ORDER BY pk_id"); }

  TempDir dir_;
  const std::string work_ = dir_.File("dst.dat");
  const std::string rejects_ = dir_.File("dst.rej");
};

// Records 2 and 5 are refused by the trigger: rejected, with the trigger's
// own message, the other records loaded, alike with and without groups
// (a refused record rolls its group back and the group goes record by record).
TEST_P(MoverTriggerRefusal, ARecordTheTriggerRefusesIsRejectedWithAndWithoutCommitInterval) {
  const std::string refused2 = "3~2~0~refused~0~2~0~\n";
  const std::string refused5 = "3~5~0~refused~0~5~0~\n";
  WriteFile(work_, kDstHeader + "3~1~0~n1~0~1~0~\n" + refused2 + "3~3~0~n3~0~3~0~\n3~4~0~n4~0~4~0~\n" + refused5 +
                       "3~6~0~n6~0~6~0~\n");
  const Rows loaded = {{"1", "n1"}, {"3", "n3"}, {"4", "n4"}, {"6", "n6"}};
  for (const char* interval : {"", "3", "100"}) {
    SCOPED_TRACE(std::string("CommitInterval=") + interval);
    Reset();
    std::vector<std::string> extra = {"RejectFileName=" + rejects_};
    if (*interval != '\0') extra.push_back(std::string("CommitInterval=") + interval);
    const ProgramResult r = Load(extra);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Steps(r), (Numbers{"QEXS0114", "QEXI0234", "QEXS0114", "QEXI0234", "QEXI0003"})) << r.err;
    EXPECT_NE(r.err.find("the trigger refuses the row"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(rejects_), kDstHeader + refused2 + refused5);
    EXPECT_EQ(Table(), loaded);
  }
  // Without a reject file the refusal stops the load at the record, whose
  // restart message says to take it up there.
  Reset();
  const ProgramResult stopped = Load({"CommitInterval=3"});
  EXPECT_EQ(stopped.exitStatus, 1);
  EXPECT_EQ(Steps(stopped), (Numbers{"QEXS0114", "QEXS0001", "QEXI0235", "QEXI0003"})) << stopped.err;
  EXPECT_NE(RestartText(stopped).find("FirstRecord=2"), std::string::npos) << RestartText(stopped);
  EXPECT_EQ(Table(), (Rows{{"1", "n1"}}));
}

QEX_ON_EVERY_DATABASE(MoverTriggerRefusal);

}  // namespace
}  // namespace qex::test

/*
 * Checks the two answers a failed load depends on: the sentence that tells the operator what was
 * committed and how to rerun, and the verdict on whose fault a failure was. Both are tested as
 * tables of cases: a RestartPoint filled by hand goes through RestartText, and hand-made
 * diagnostics go through JudgeRecordFailure, so no database is contacted. The sentences are
 * compared whole, so a change of wording in RestartText must be made here too.
 */
#include "mover/restart_point.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "framework/dbms/dbms.h"
#include "framework/run/message_record.h"
#include "mover/record_fault.h"

namespace qex {
namespace {

// Builds the stop of a run that began at record 1 and has no end of range. lastRecord is left at
// its default, which the texts without LastRecord= rely on; the range test sets it afterwards.
RestartPoint Point(RestartPoint::Stop stop, long long next, bool insertOnly = true, bool transfer = false) {
  RestartPoint point;
  point.stop = stop;
  // The first record not known to be committed, so the text counts the records before it as done:
  // 5 gives "records 1 to 4", 2 the singular "record 1", and 1 "no record".
  point.next = next;
  point.firstRecord = 1;
  // Makes a group of 100 records: next 101 gives groupLast 200, hence "records 101 to 200" and a
  // rerun from 201. Only the kGroupInDoubt texts show this value.
  point.groupLast = next + 99;
  // Matters when a commit is in doubt. With inserts only, the operator must first look for the row
  // to choose between two reruns; otherwise loading again gives the same row, and one rerun from
  // next serves both outcomes.
  point.insertOnly = insertOnly;
  point.transfer = transfer;
  return point;
}

// Covers each kind of stop for a run without LastRecord, with next at the edges where the grammar
// changes. kNothingLoaded ignores next: with 9 the rerun still starts at record 1, because nothing
// was kept. For kRecordInDoubt at 7 the text offers 7 or 8, depending on whether the row is in the
// table.
TEST(RestartPoint, SaysWhatIsCommittedAndWhereToGoOn) {
  using P = RestartPoint;
  const struct {
    RestartPoint point;
    const char* text;
  } cases[] = {
      {Point(P::kRecordAtFault, 5),
       "records 1 to 4 of the work file were committed by this run (or rejected); record 5 failed; after mending "
       "it, rerun with FirstRecord=5"},
      {Point(P::kRecordAtFault, 2),
       "record 1 of the work file was committed by this run (or rejected); record 2 failed; after mending it, "
       "rerun with FirstRecord=2"},
      {Point(P::kRecordAtFault, 1),
       "no record was committed by this run; record 1 failed; after mending it, rerun with "
       "FirstRecord=1"},
      // A record with nothing to mend: a lock, a right, a read-only target.
      {Point(P::kRecordFailed, 5),
       "records 1 to 4 of the work file were committed by this run (or rejected); record 5 failed; once the cause "
       "is removed, rerun with FirstRecord=5"},
      {Point(P::kNothingLoaded, 9),
       "no record was loaded by this run; after mending the failure, rerun with FirstRecord=1"},
      {Point(P::kStoppedBefore, 201),
       "records 1 to 200 of the work file were committed by this run (or rejected); the load stopped before "
       "record 201; after mending the failure, rerun with FirstRecord=201"},
      {Point(P::kRecordInDoubt, 7),
       "records 1 to 6 of the work file were committed by this run (or rejected); the connection was lost while "
       "record 7 was loaded, and the database may have committed it: rerun with FirstRecord=7 if its row is not in "
       "the output table, else with FirstRecord=8"},
      {Point(P::kRecordInDoubt, 7, false),
       "records 1 to 6 of the work file were committed by this run (or rejected); the connection was lost while "
       "record 7 was loaded, and the database may have committed it (loading it again gives the same row): rerun "
       "with FirstRecord=7"},
      {Point(P::kGroupInDoubt, 101),
       "records 1 to 100 of the work file were committed by this run (or rejected); the connection was lost while "
       "records 101 to 200 were committed as one transaction, which the database may have done: rerun with "
       "FirstRecord=101 if the row of record 200 is not in the output table, else with FirstRecord=201"},
      {Point(P::kGroupInDoubt, 101, false),
       "records 1 to 100 of the work file were committed by this run (or rejected); the connection was lost while "
       "records 101 to 200 were committed as one transaction, which the database may have done (loading them again "
       "gives the same rows): rerun with FirstRecord=101"},
      {Point(P::kTooManyRejects, 12),
       "records 1 to 11 of the work file were committed by this run (or rejected); more records were rejected "
       "than MaxErrors allows; rerun with FirstRecord=12"},
      {Point(P::kNothingLeft, 12),
       "records 1 to 11 of the work file were committed by this run (or rejected); more records were rejected "
       "than MaxErrors allows, and no record is left to load"},
      // A transfer run again would unload anew, its rows perhaps in another order.
      {Point(P::kRecordAtFault, 5, true, true),
       "records 1 to 4 of the work file were committed by this run (or rejected); record 5 failed; after mending "
       "it, rerun with DataMovementOption=Load and FirstRecord=5"},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the printed texts show which case
  // differed.
  for (const auto& c : cases) EXPECT_EQ(RestartText(c.point), c.text);
  // A run from FirstRecord=3 speaks of its own records only: 1 and 2 were
  // another run's to load, and may or may not be in the table.
  RestartPoint fromThree = Point(P::kRecordAtFault, 5);
  // Only the start moves; next stays 5, so the committed part shrinks from 1 to 4 to 3 to 4 while
  // the rerun is unchanged.
  fromThree.firstRecord = 3;
  EXPECT_EQ(RestartText(fromThree),
            "records 3 to 4 of the work file were committed by this run (or rejected); record 5 failed; after mending "
            "it, rerun with FirstRecord=5");
}

// With a LastRecord (a range 3 to 9) the text speaks of the range and each
// rerun keeps its end; a rerun that would start past the end says that
// nothing of the range is left.
TEST(RestartPoint, ARangesRerunKeepsItsEnd) {
  using P = RestartPoint;
  // Lays the range 3 to 9 over Point's values. It leaves groupLast at next + 99, which is past the
  // range, so a group case must set its own.
  const auto inRange = [](P::Stop stop, long long next, bool insertOnly = true, bool transfer = false) {
    RestartPoint point = Point(stop, next, insertOnly, transfer);
    point.firstRecord = 3;
    // With an end set, a rerun is offered only while its first record is at most 9. A next of 10
    // therefore gives "no record of it is left to load" instead of FirstRecord=10.
    point.lastRecord = 9;
    return point;
  };
  RestartPoint groupAtTheEnd = inRange(P::kGroupInDoubt, 7);
  // Point gave 7 + 99 = 106. Ending the group at 9 makes the alternative rerun start at 10, past
  // the range, so the text must say that nothing is left instead.
  groupAtTheEnd.groupLast = 9;
  // Fits next = 7 only, as it names records 3 to 6. Cases with another next spell out their own
  // beginning.
  const std::string held = "records 3 to 6 of the work file were committed by this run (or rejected); ";
  // The edges of the range are next 3 (nothing committed yet), 9 in doubt (if its row is there,
  // the range is finished) and 10 (one past the end). kNothingLoaded with next 5 goes back to 3,
  // the start of the range, not to 1.
  const struct {
    RestartPoint point;
    std::string text;
  } cases[] = {
      {inRange(P::kRecordAtFault, 7), held + "record 7 failed; after mending it, rerun with FirstRecord=7 LastRecord=9"},
      {inRange(P::kRecordAtFault, 4),
       "record 3 of the work file was committed by this run (or rejected); record 4 failed; after mending it, "
       "rerun with FirstRecord=4 LastRecord=9"},
      {inRange(P::kRecordAtFault, 3),
       "no record was committed by this run; record 3 failed; after mending it, rerun with "
       "FirstRecord=3 LastRecord=9"},
      {inRange(P::kNothingLoaded, 5),
       "no record was loaded by this run; after mending the failure, rerun with FirstRecord=3 LastRecord=9"},
      {inRange(P::kStoppedBefore, 7),
       held + "the load stopped before record 7; after mending the failure, rerun with FirstRecord=7 LastRecord=9"},
      {inRange(P::kStoppedBefore, 10),
       "records 3 to 9 of the work file were committed by this run (or rejected); the load stopped after the last "
       "record of the range, and no record of it is left to load"},
      {inRange(P::kRecordInDoubt, 7),
       held + "the connection was lost while record 7 was loaded, and the database may have committed it: rerun "
              "with FirstRecord=7 LastRecord=9 if its row is not in the output table, else with FirstRecord=8 "
              "LastRecord=9"},
      {inRange(P::kRecordInDoubt, 9),
       "records 3 to 8 of the work file were committed by this run (or rejected); the connection was lost while "
       "record 9 was loaded, and the database may have committed it: rerun with FirstRecord=9 LastRecord=9 if its "
       "row is not in the output table, else no record of the range is left to load"},
      {inRange(P::kRecordInDoubt, 7, false),
       held + "the connection was lost while record 7 was loaded, and the database may have committed it (loading "
              "it again gives the same row): rerun with FirstRecord=7 LastRecord=9"},
      {groupAtTheEnd,
       held + "the connection was lost while records 7 to 9 were committed as one transaction, which the database "
              "may have done: rerun with FirstRecord=7 LastRecord=9 if the row of record 9 is not in the output "
              "table, else no record of the range is left to load"},
      {inRange(P::kTooManyRejects, 7),
       held + "more records were rejected than MaxErrors allows; rerun with FirstRecord=7 LastRecord=9"},
      {inRange(P::kNothingLeft, 10),
       "records 3 to 9 of the work file were committed by this run (or rejected); more records were rejected than "
       "MaxErrors allows, and no record of the range is left to load"},
      {inRange(P::kRecordAtFault, 7, true, true),
       held + "record 7 failed; after mending it, rerun with DataMovementOption=Load and FirstRecord=7 LastRecord=9"},
  };
  for (const auto& c : cases) EXPECT_EQ(RestartText(c.point), c.text);
}

// Makes the diagnostics of a failed call with a single record. The text may stay empty, since
// nearly all cases here are told apart by SQLSTATE and native error.
DiagnosticSlots Failure(const char* sqlState, int nativeError, const char* text = "") {
  DiagnosticSlots slots;
  // -1 is ODBC's SQL_ERROR.
  slots.lastReturnCode = -1;
  slots.records.push_back({sqlState, nativeError, text});
  return slots;
}

// Only a refusal of the record's values is the record's own fault; a lost
// connection leaves the record in doubt; anything else stops the load.
TEST(RecordFault, OnlyTheDataSourcesRefusalOfTheValuesIsTheRecordsOwn) {
  // The connection is never opened here; it exists because a statement needs one. It is declared
  // first so that it outlives the statement.
  DBConnection connection;
  DBStatement statement(connection);
  // The SQLSTATE alone does not settle the verdict. HY000 is the record's own fault for SQLite's
  // native error 19, stops the load for SQLite's 5, and leaves it in doubt for MariaDB's 2006.
  // That is why each case names its Dbms as well as its diagnostics.
  const struct {
    const char* what;
    const Dbms& dbms;
    DiagnosticSlots slots;
    RecordFault fault;
  } cases[] = {
      {"a not-null column", PostgresDbms(), Failure("23502", 1), RecordFault::kOwn},
      {"a check", MariaDbDbms(), Failure("23000", 4025), RecordFault::kOwn},
      {"no integer", PostgresDbms(), Failure("22P02", 1), RecordFault::kOwn},
      {"out of range", MariaDbDbms(), Failure("22003", 1264), RecordFault::kOwn},
      {"SQLite constraint", SqliteDbms(), Failure("HY000", 19, "CHECK constraint failed"), RecordFault::kOwn},
      {"SQLite type mismatch", SqliteDbms(), Failure("HY000", 20), RecordFault::kOwn},
      {"SQLite database locked", SqliteDbms(), Failure("HY000", 5), RecordFault::kLoad},
      {"SQLite disk full", SqliteDbms(), Failure("HY000", 13), RecordFault::kLoad},
      {"a right the loader lacks", PostgresDbms(), Failure("42501", 1), RecordFault::kLoad},
      {"a deadlock", PostgresDbms(), Failure("40P01", 1), RecordFault::kLoad},
      // Nothing of the record to mend: read-only targets, rights, locks, a
      // concurrent writer's clash (a Galera cluster's certification too).
      {"a read-only transaction", PostgresDbms(), Failure("25006", 1), RecordFault::kLoad},
      {"MariaDB read-only transaction", MariaDbDbms(), Failure("25006", 1792), RecordFault::kLoad},
      {"SQLite read-only database", SqliteDbms(), Failure("HY000", 8), RecordFault::kLoad},
      {"MariaDB right the loader lacks", MariaDbDbms(), Failure("42000", 1142), RecordFault::kLoad},
      {"MariaDB lock wait time-out", MariaDbDbms(), Failure("HY000", 1205), RecordFault::kLoad},
      {"MariaDB statement time-out", MariaDbDbms(), Failure("70100", 1969), RecordFault::kLoad},
      {"MariaDB deadlock or certification failure", MariaDbDbms(), Failure("40001", 1213), RecordFault::kLoad},
      {"a serialization failure", PostgresDbms(), Failure("40001", 1), RecordFault::kLoad},
      {"a statement time-out on the server", PostgresDbms(), Failure("57014", 1), RecordFault::kLoad},
      {"a server shut down", PostgresDbms(), Failure("57P01", 1), RecordFault::kLoadInDoubt},
      {"a communication failure", PostgresDbms(), Failure("08S01", 1), RecordFault::kLoadInDoubt},
      {"the watchdog's time-out", SqliteDbms(), Failure("HYT00", 0), RecordFault::kLoadInDoubt},
      {"MariaDB server gone", MariaDbDbms(), Failure("HY000", 2006), RecordFault::kLoadInDoubt},
      {"MariaDB lost during the query", MariaDbDbms(), Failure("HY000", 2013), RecordFault::kLoadInDoubt},
      {"an unknown general error", PlainOdbcDbms(), Failure("HY000", 7), RecordFault::kLoad},
  };
  for (const auto& c : cases) {
    // The description is printed on failure, because the verdicts alone would not tell which case
    // went wrong.
    EXPECT_EQ(JudgeRecordFailure(c.dbms, kStatementDiagnostics, &c.slots, &statement), c.fault) << c.what;
  }
  // A key clash of any driver, an update that found no row, a value the
  // program refused before sending it.
  const DiagnosticSlots clash = Failure("23000", 2627);
  // The plain ODBC case above, with HY000, stops the load; SQLSTATE 23000, an integrity constraint
  // violation, is enough to blame the record without rules for a particular database.
  EXPECT_EQ(JudgeRecordFailure(PlainOdbcDbms(), kStatementDiagnostics, &clash, &statement), RecordFault::kOwn);
  DiagnosticSlots noRow;
  // 100 is ODBC's SQL_NO_DATA. The records stay empty, so the verdict has to come from the return
  // code.
  noRow.lastReturnCode = 100;
  EXPECT_EQ(JudgeRecordFailure(PlainOdbcDbms(), kStatementDiagnostics, &noRow, &statement), RecordFault::kOwn);
  // No driver call failed here, so there are no slots to pass; a null pointer must be accepted
  // together with kNoDiagnostics.
  EXPECT_EQ(JudgeRecordFailure(PlainOdbcDbms(), kNoDiagnostics, nullptr, &statement), RecordFault::kOwn);
  // The connection's own failures (a commit, the auto-commit mode) are never the record's.
  const DiagnosticSlots refusedCommit = Failure("23503", 1);
  // Class 23 on a statement is the record's own fault, as 23502 shows above, but here it came from
  // the connection. A constraint checked only at commit may concern another record of the
  // transaction, so rejecting the current one could drop the wrong row.
  EXPECT_EQ(JudgeRecordFailure(PostgresDbms(), kConnectionDiagnostics, &refusedCommit, nullptr), RecordFault::kLoad);
  const DiagnosticSlots lostCommit = Failure("08S01", 1);
  // A connection lost during the commit gives no answer either way, so the verdict is in doubt,
  // just as 08S01 on a statement is.
  EXPECT_EQ(JudgeRecordFailure(PostgresDbms(), kConnectionDiagnostics, &lostCommit, nullptr),
            RecordFault::kLoadInDoubt);
}

}  // namespace
}  // namespace qex

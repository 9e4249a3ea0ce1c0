/*
 * Checks that a failed statement is recognised as a key clash from the three things a driver
 * reports: SQLSTATE, native error and message text. Each row is one driver's report with the
 * expected verdict, and one loop passes them to IsKeyClash. The rows are chosen so that no single
 * value decides alone.
 */
#include "mover/table/key_clash.h"

#include <gtest/gtest.h>

namespace qex {
namespace {

struct ClashCase {
  const char* what;
  const char* sqlState;
  int nativeError;
  const char* text;
  bool clash;
};

TEST(KeyClash, RecognisesClashesOfTheKnownDriversAndNothingElse) {
  // Native error 1 is a clash with ORA-00001 and with state 23505, but not with 23502, 42601 or
  // HY000. SQLite reports 19 for every constraint, so there only the text separates UNIQUE from
  // NOT NULL. State 23505 suffices even with native error 0.
  const ClashCase cases[] = {
      {"SQL Server primary key", "23000", 2627, "Violation of PRIMARY KEY constraint", true},
      {"SQL Server unique index", "23000", 2601, "Cannot insert duplicate key row", true},
      {"Access duplicate value", "3022", -1605, "duplicate values in the index", true},
      {"Oracle ORA-00001", "23000", 1, "ORA-00001: unique constraint violated", true},
      {"psqlODBC duplicate key", "23505", 1, "ERROR: duplicate key value violates unique constraint", true},
      {"psqlODBC not-null violation", "23502", 1, "ERROR: null value in column violates not-null constraint", false},
      {"psqlODBC foreign key violation", "23503", 1, "ERROR: insert or update violates foreign key", false},
      {"psqlODBC syntax error", "42601", 1, "ERROR: syntax error", false},
      {"psqlODBC other error with state HY000", "HY000", 1, "ERROR: value too long", false},
      {"unique violation from an unknown driver", "23505", 0, "duplicate", true},
      {"SQLite unique constraint", "HY000", 19, "[SQLite]UNIQUE constraint failed: t.pk_id (19)", true},
      {"SQLite older primary key text", "HY000", 19, "PRIMARY KEY must be unique (19)", true},
      {"SQLite not-null constraint", "HY000", 19, "[SQLite]NOT NULL constraint failed: t.pk_id (19)", false},
      {"SQLite check constraint", "HY000", 19, "[SQLite]CHECK constraint failed: c (19)", false},
      {"SQLite foreign key", "HY000", 19, "[SQLite]FOREIGN KEY constraint failed (19)", false},
      {"SQLite other error", "HY000", 1, "[SQLite]no such table: t (1)", false},
      {"MySQL duplicate entry", "23000", 1062, "Duplicate entry '1' for key 'PRIMARY'", true},
      {"no diagnostics at all", "", 0, "", false},
  };
  // EXPECT keeps the loop going after a mismatch, so one run names every wrong row.
  for (const ClashCase& c : cases) {
    EXPECT_EQ(IsKeyClash(c.sqlState, c.nativeError, c.text), c.clash) << c.what;
  }
}

}  // namespace
}  // namespace qex

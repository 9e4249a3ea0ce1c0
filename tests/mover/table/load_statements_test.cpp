#include "mover/table/load_statements.h"

#include <gtest/gtest.h>

#include "mover/table/key_rules.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

using test::ColumnsNamed;

TEST(LoadStatements, TextsOfATableWithTwoKeysAndTwoOtherColumns) {
  const ColumnSet columns = ColumnsNamed({"PK_A", "PK_B", "X", "Y"});
  EXPECT_EQ(InsertText("W.dbo.T", columns), "INSERT INTO W.dbo.T (PK_A , PK_B , X , Y ) VALUES ( ? , ? , ? , ? ) ");
  EXPECT_EQ(UpdateText("W.dbo.T", columns), "UPDATE W.dbo.T SET X = ?  , Y = ?  WHERE PK_A = ?  AND PK_B = ? ");
  EXPECT_EQ(DeleteText("W.dbo.T", columns), "DELETE FROM W.dbo.T WHERE PK_A = ?  AND PK_B = ? ");
}

TEST(LoadStatements, KeysAreFoundByNameInAnyCaseAndKeepTheirColumnOrder) {
  const ColumnSet columns = ColumnsNamed({"name", "pk_code", "PK_", "Pk_Day"});
  EXPECT_EQ(UpdateText("t", columns), "UPDATE t SET name = ?  , PK_ = ?  WHERE pk_code = ?  AND Pk_Day = ? ");
  EXPECT_EQ(DeleteText("t", columns), "DELETE FROM t WHERE pk_code = ?  AND Pk_Day = ? ");
}

TEST(LoadStatements, OnlyKeysOrNoKeysLeaveListsEmptyForTheDataSourceToRefuse) {
  const ColumnSet keyOnly = ColumnsNamed({"PK_ID"});
  EXPECT_EQ(InsertText("t", keyOnly), "INSERT INTO t (PK_ID ) VALUES ( ? ) ");
  EXPECT_EQ(UpdateText("t", keyOnly), "UPDATE t SET  WHERE PK_ID = ? ");
  const ColumnSet noKey = ColumnsNamed({"A", "B"});
  EXPECT_EQ(UpdateText("t", noKey), "UPDATE t SET A = ?  , B = ?  WHERE ");
  EXPECT_EQ(DeleteText("t", noKey), "DELETE FROM t WHERE ");
}

// What a table of keys only is prepared with instead of its update.
TEST(LoadStatements, ATableOfKeysOnlyLooksItsRowUp) {
  EXPECT_TRUE(KeysOnly(ColumnsNamed({"PK_A", "pk_b"})));
  EXPECT_FALSE(KeysOnly(ColumnsNamed({"PK_A", "PK_"})));
  EXPECT_EQ(KeyLookupText("W.dbo.T", ColumnsNamed({"PK_A", "pk_b"})),
            "SELECT 1 FROM W.dbo.T WHERE PK_A = ?  AND pk_b = ? ");
}

}  // namespace
}  // namespace qex

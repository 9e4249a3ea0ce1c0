// The grouped load's COPY on its libpq session: a group the server refuses
// is rolled back, and the session takes the next group.
#include "mover/postgres/copy_load.h"

#include <gtest/gtest.h>

#include "mover/table/load_statements.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

using test::TestDatabase;

class CopyLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
    db_ = std::make_unique<TestDatabase>(TestDatabase::kPostgres);
  }
  std::unique_ptr<TestDatabase> db_;
};

// A refused value ends the group's COPY on the server; its rollback must
// not end the session, or every later group would go through ODBC.
TEST_F(CopyLoadTest, AGroupTheServerRefusesLeavesTheSessionForTheNext) {
  db_->Execute({"DROP TABLE IF EXISTS copied", "CREATE TABLE copied (pk_id integer, d date, b bytea)"});
  DBConnection odbc;
  ASSERT_TRUE(odbc.Connect(db_->connectionString()));
  DBStatement insert(odbc);
  insert.NameTable(db_->catalog(), "public", "copied", TableNaming::kCatalogSchemaTable);
  ASSERT_TRUE(PrepareInsert(insert));
  auto session = std::make_unique<LibpqSession>();
  std::string why;
  ASSERT_TRUE(session->Open(odbc.completedConnectionString(), odbc, 0, why)) << why;
  const std::unique_ptr<CopyLoad> load =
      CopyLoad::Create(std::move(session), odbc, insert, PostgresColumnTypes(odbc, insert), false, why);
  ASSERT_TRUE(load) << why;
  const char* days[] = {"2001-02-30", "2001-02-03", "2001-13-01", "2001-02-04"};
  std::size_t inserted = 0, updated = 0;
  for (int i = 0; i < 4; ++i) {
    ColumnSet values = insert.columns;
    values[0].value = std::to_string(i);
    values[1].value = days[i];
    values[2].value = "00FFfe";
    for (ColumnDescriptor& value : values) value.nullFlag = 0;
    ASSERT_TRUE(load->Begin(false)) << i;
    EXPECT_TRUE(load->Carries(values)) << i;
    ASSERT_TRUE(load->Add(values)) << i;
    const bool refused = i % 2 == 0;
    EXPECT_EQ(load->Execute(inserted, updated), !refused) << i;
    if (refused) load->Discard();
    EXPECT_TRUE(load->usable()) << i;
  }
  EXPECT_EQ(inserted, 2u);
  EXPECT_EQ(db_->Scalar("SELECT string_agg(pk_id || ' ' || d || ' ' || encode(b, 'hex'), ', ' ORDER BY pk_id) FROM copied"),
            "1 2001-02-03 00fffe, 3 2001-02-04 00fffe");
}

}  // namespace
}  // namespace qex

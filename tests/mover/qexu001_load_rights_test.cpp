// A loader needs only the rights its policy uses: the load prepares the
// statements the policy runs and no other, so a loader granted SELECT,
// INSERT and UPDATE loads under InsertThenUpdate and UpdateThenInsert,
// one granted SELECT, INSERT and DELETE under InsertThenDeleteInsert, one
// statement per commit and in groups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/mover/grouped_loads.h"
#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

class MoverLoadRights : public WarehouseTest {};

TEST_P(MoverLoadRights, EachPolicyLoadsWithTheRightsItUsesOnly) {
  const bool maria = db().kind() == Kind::kMariaDb;
  const struct {
    const char* policy;
    const char* rights;
    Rows table;
  } cases[] = {
      {"InsertOnly", "SELECT, INSERT", {{"1", "old"}, {"3", "c"}, {"4", "d"}}},
      {"InsertThenUpdate", "SELECT, INSERT, UPDATE", {{"1", "a"}, {"3", "c"}, {"4", "d"}}},
      {"UpdateThenInsert", "SELECT, INSERT, UPDATE", {{"1", "a"}, {"3", "c"}, {"4", "d"}}},
      {"InsertThenDeleteInsert", "SELECT, INSERT, DELETE", {{"1", "a"}, {"3", "c"}, {"4", "d"}}},
  };
  const std::string header = "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";
  TempDir dir;
  const std::string work = dir.File("t.dat");
  for (const auto& c : cases) {
    const std::string role = "qex_rights_" + std::to_string(::getpid());
    // MariaDB: temporary tables too, for the grouped load's proof that a
    // rollback undoes its changes.
    const std::vector<std::string> grants =
        maria ? std::vector<std::string>{"CREATE USER " + role + " IDENTIFIED BY 'rights1'",
                                         "GRANT " + std::string(c.rights) + " ON dst TO " + role,
                                         "GRANT INSERT, SELECT ON dw_message_table TO " + role,
                                         "GRANT INSERT, SELECT ON dw_audit_table TO " + role,
                                         "GRANT CREATE TEMPORARY TABLES ON " + db().catalog() + ".* TO " + role}
              : std::vector<std::string>{"CREATE ROLE " + role + " LOGIN PASSWORD 'rights1'",
                                         "GRANT " + std::string(c.rights) + " ON dst TO " + role,
                                         "GRANT INSERT, SELECT ON dw_message_table, dw_audit_table TO " + role};
    std::string connection = db().connectionString();
    connection = connection.substr(0, connection.find("UID=")) + "UID=" + role + ";PWD=rights1;";
    const bool insertOnly = std::string(c.policy) == "InsertOnly";
    WriteFile(work, header + (insertOnly ? "" : "2~1~0~a~0~\n") + "2~3~0~c~0~\n2~4~0~d~0~\n");
    for (const char* interval : {"", "100"}) {
      db().Execute({"DROP TABLE IF EXISTS dst",
                    "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))",
                    "INSERT INTO dst VALUES (1, 'old')"});
      db().Execute(grants);
      std::vector<std::string> arguments =
          Join(TableArguments(db(), "Out", "dst"),
               {"WorkFileName=" + work, "DataMovementOption=Load", std::string("InsertUpdateOption=") + c.policy});
      arguments[0] = "DBConnectionOutParameter=" + connection;
      if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
      arguments.push_back("DebugLevel=1");
      const ProgramResult r = RunMover(arguments);
      EXPECT_EQ(r.exitStatus, 0) << c.policy << " " << interval << r.err;
      // The groups went by the database's multi-row statements.
      if (*interval != '\0') {
        EXPECT_NE(LoadPath(r), "") << c.policy;
      }
      EXPECT_EQ(db().Query("SELECT pk_id, name FROM dst ORDER BY pk_id"), c.table) << c.policy << " " << interval;
      if (maria) {
        db().Execute({"DROP TABLE dst", "DROP USER " + role});
      } else {
        db().Execute(
            {"DROP TABLE dst", "REVOKE ALL ON dw_message_table, dw_audit_table FROM " + role, "DROP ROLE " + role});
      }
    }
  }
}

// SQLite has no rights.
INSTANTIATE_TEST_SUITE_P(Databases, MoverLoadRights, ::testing::Values(Kind::kPostgres, Kind::kMariaDb),
                         KindParamName());

}  // namespace
}  // namespace qex::test

// The script files of the DDL generators: a script takes the place of the
// earlier one only once it is written whole, keeps its mode, follows a link,
// and a new script takes mode 644 restricted by the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ddlgen/ddl_warehouse.h"
#include "framework/run/message_catalogue.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

mode_t Mode(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The customer of the worked example with its scripts in a directory of their own.
class ScriptFiles : public ::testing::Test {
 protected:
  ScriptFiles() : warehouse_(TestDatabase::kSqlite) {
    warehouse_.AddTable("y", "customer", "v_customer", "detail", table_, view_);
    warehouse_.AddColumns("customer", {{"customer_id", "customer_id", "int", 1, "N"},
                                       {"customer_name", "name", "varchar(50)", 0, "Y"},
                                       {"region_code", "region", "char(2)", 2, "n"}});
  }

  DdlWarehouse warehouse_;
  TempDir dir_;
  const std::string table_ = dir_.File("customer.sql");
  const std::string view_ = dir_.File("v_customer.sql");
};

TEST_F(ScriptFiles, NewScriptsTakeTheModeTheUmaskAllows) {
  for (const auto& [umask, mode] : {std::pair<const char*, mode_t>{"077", 0600}, {"022", 0644}}) {
    unlink(table_.c_str());
    unlink(view_.c_str());
    const ProgramResult r = RunProgramAfter(std::string("umask ") + umask, "QEXU003", warehouse_.Arguments());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Mode(table_), mode) << umask;
    EXPECT_EQ(Mode(view_), mode) << umask;
    EXPECT_EQ(ReadFile(view_).substr(0, 27), "drop view dw.v_customer;  \n");
  }
}

// A replaced script keeps its mode; a link to a script stays a link.
TEST_F(ScriptFiles, ReplacedScriptsKeepTheirModeAndLinks) {
  WriteFile(table_, "old table script");
  ASSERT_EQ(chmod(table_.c_str(), 0640), 0);
  ASSERT_EQ(mkdir(dir_.File("real").c_str(), 0755), 0);
  WriteFile(dir_.File("real/v_customer.sql"), "old view script");
  ASSERT_EQ(symlink("real/v_customer.sql", view_.c_str()), 0);

  const ProgramResult r = RunProgramAfter("umask 077", "QEXU003", warehouse_.Arguments());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadFile(table_).substr(0, 25), "drop table dw.customer ; ");
  EXPECT_EQ(Mode(table_), 0640u);
  struct stat info{};
  ASSERT_EQ(lstat(view_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(dir_.File("real/v_customer.sql")).substr(0, 27), "drop view dw.v_customer;  \n");
  EXPECT_EQ(Mode(dir_.File("real/v_customer.sql")), 0644u);
  EXPECT_EQ(DirectoryEntries(dir_.File("real")), Numbers{"v_customer.sql"});
}

// Scripts that cannot be written whole (a file size limit stands for a
// full disk): each is reported, and the earlier scripts stay byte for byte
// with nothing left beside them.
TEST_F(ScriptFiles, ScriptsThatCannotBeWrittenWholeLeaveTheEarlierOnes) {
  WriteFile(table_, "old table script");
  WriteFile(view_, "old view script");
  const ProgramResult r = RunProgramAfter("trap '' XFSZ; ulimit -f 0", "QEXU003", warehouse_.Arguments());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(r.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0254", "QEXS0254", "QEXS0001", "QEXI0003"}))
      << r.err;
  EXPECT_NE(r.err.find(std::string(msg::QEXS0254.text) + table_ + ": File too large***"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::string(msg::QEXS0254.text) + view_ + ": File too large***"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(table_), "old table script");
  EXPECT_EQ(ReadFile(view_), "old view script");
  EXPECT_EQ(DirectoryEntries(dir_.path()), (Numbers{"customer.sql", "v_customer.sql"}));
}

}  // namespace
}  // namespace qex::test

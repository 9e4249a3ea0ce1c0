// Shared helpers of the end-to-end tests: run a built program as a scheduler
// would, read and write tables through the real ODBC drivers, temporary
// SQLite warehouses and PostgreSQL databases.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qex::test {

// A directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ProgramResult {
  int exitStatus = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::vector<std::string> OutLines() const;
  std::vector<std::string> ErrLines() const;
};

// Reads a started program's standard output and standard error (any two
// descriptors) until both close, then waits for it; kills it after
// timeoutSeconds. The descriptors are closed.
ProgramResult CollectOutput(pid_t pid, int outFd, int errFd, const std::string& program, int timeoutSeconds);
// Path of a built program (QEXU001, QEXBM01, ...).
std::string ProgramPath(const std::string& program);
// A program started and left running, its standard output and standard
// error on pipes; SIGTERM, SIGINT and SIGHUP at their default action, as
// a scheduler starts it.
struct StartedProgram {
  pid_t pid = -1;
  int outFd = -1;
  int errFd = -1;
  std::string program;
};
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workDir = "", const std::vector<std::string>& extraEnvironment = {});
// Its output until it ends (CollectOutput).
ProgramResult FinishProgram(const StartedProgram& started, int timeoutSeconds = 120);
// Runs a program with the arguments, in workDir when given, with extra
// environment entries "NAME=value"; waits at most timeoutSeconds.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir = "", const std::vector<std::string>& extraEnvironment = {},
                         int timeoutSeconds = 120);
// The same after shell commands that set up the program's process, such as
// "umask 077" or a file size limit; the program replaces the shell.
ProgramResult RunProgramAfter(const std::string& setup, const std::string& program,
                              const std::vector<std::string>& arguments);

using Value = std::optional<std::string>;  // nullopt is NULL
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// Runs statements (each on its own, in auto-commit). Fails the test on error.
void Execute(const std::string& connectionString, const std::vector<std::string>& statements);
// Runs a query and returns its rows as text.
Rows Query(const std::string& connectionString, const std::string& sql);
// The single value of a query of one row and one column.
Value Scalar(const std::string& connectionString, const std::string& sql);

std::vector<std::string> SplitLines(const std::string& text);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The names in a directory (hidden ones too, without . and ..), sorted.
std::vector<std::string> DirectoryEntries(const std::string& path);

// The one-line console form of a message, for comparisons.
std::string MessageLine(const std::string& program, const std::string& function, const std::string& number,
                        const std::string& severity, const std::string& text);
// The message numbers in console or file lines, in order (QEXS9001 for diagnostics).
std::vector<std::string> MessageNumbers(const std::string& lines);

// A database a test owns: a SQLite file in a temporary directory, or a
// fresh database of the test PostgreSQL cluster or of the test MariaDB
// server, dropped at the end.
class TestDatabase {
 public:
  enum Kind { kSqlite, kPostgres, kMariaDb };
  explicit TestDatabase(Kind kind);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Kind kind() const { return kind_; }
  const std::string& connectionString() const { return connection_; }
  const TempDir& dir() const { return dir_; }
  // Creates dw_message_table and dw_audit_table (in the schema given, or the default).
  void CreateLogTables(const std::string& schema = "") const;
  void Execute(const std::vector<std::string>& statements) const { test::Execute(connection_, statements); }
  Rows Query(const std::string& sql) const { return test::Query(connection_, sql); }
  Value Scalar(const std::string& sql) const { return test::Scalar(connection_, sql); }
  // Name of the current database (PostgreSQL catalog, MariaDB database), or
  // "main" for SQLite.
  const std::string& catalog() const { return catalog_; }
  // The schema the tests' tables live in: "public" on PostgreSQL, the
  // database itself on MariaDB (a schema there is a database), none on SQLite.
  std::string schema() const;
  // The arguments that name a table on this database for a program's side
  // ("In" or "Out"): its catalog, schema and the naming that suits them.
  std::vector<std::string> NamingArguments(const std::string& side) const;
  // The table's name as the programs qualify it with NamingArguments.
  std::string QualifiedName(const std::string& table) const;

 private:
  Kind kind_;
  TempDir dir_;
  std::string connection_;
  std::string catalog_;
};

// A string literal of 'text' for a statement on a database of the kind:
// quotes doubled, on MariaDB backslashes too (it reads them as escapes).
std::string TextLiteral(TestDatabase::Kind kind, const std::string& text);
// A literal of the bytes that the upper-case hexadecimal 'hex' writes, on a
// database of the kind.
std::string BytesLiteral(TestDatabase::Kind kind, const std::string& hex);

// Creates dw_message_table and dw_audit_table (in the schema given, or the default).
void CreateLogTables(const std::string& connectionString, const std::string& schema = "");

// A new directory "<TMPDIR or /tmp>/<prefix>.XXXXXX" for a private server's
// files, which its script removes; empty where none could be made.
std::string NewServerDirectory(const std::string& prefix);

// A PostgreSQL cluster or MariaDB server of the test's own
// (scripts/pg_cluster.sh, scripts/mariadb_cluster.sh), for the faults that
// take a server down: the shared test servers must never stop.
class PrivateServer {
 public:
  explicit PrivateServer(TestDatabase::Kind kind);  // starts it; started() tells whether that worked
  ~PrivateServer();                                // stops it and removes its files
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  TestDatabase::Kind kind() const { return kind_; }
  bool started() const { return !connection_.empty(); }
  const std::string& failure() const { return failure_; }  // why it did not start
  const std::string& connectionString() const { return connection_; }
  // As TestDatabase's: the arguments that name a table of the server's
  // database for a program's side, and the name the programs build of them.
  std::vector<std::string> NamingArguments(const std::string& side) const;
  std::string QualifiedName(const std::string& table) const;
  // Stops it at once, as in a crash: every session is cut off.
  bool StopImmediately();
  // Starts it again on the same port; the server recovers from its log.
  bool Restart();

 private:
  TestDatabase::Kind kind_;
  std::string script_;
  std::string dir_;
  std::string connection_;
  std::string failure_;
};

// True when a PostgreSQL cluster was given to the tests. Without one the
// PostgreSQL cases skip, unless QEX_REQUIRE_PG is set (then they fail).
bool PostgresAvailable();
// The same for the MariaDB server (QEX_TEST_MARIADB_CONN, QEX_REQUIRE_MARIADB).
bool MariaDbAvailable();
// Whether a database of the kind can be had; when not, 'why' says so and
// 'required' whether its absence is a failure.
bool DatabaseAvailable(TestDatabase::Kind kind, std::string& why, bool& required);
const char* KindName(TestDatabase::Kind kind);
// Test names "SQLite", "PostgreSQL" and "MariaDB" for suites run on every database.
struct KindParamName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& param) const {
    return KindName(param.param);
  }
};

}  // namespace qex::test

// Runs a TEST_P suite over TestDatabase::Kind on SQLite, PostgreSQL and MariaDB.
#define QEX_ON_EVERY_DATABASE(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(Databases, suite,                                                 \
                           ::testing::Values(::qex::test::TestDatabase::kSqlite,              \
                                             ::qex::test::TestDatabase::kPostgres,            \
                                             ::qex::test::TestDatabase::kMariaDb),            \
                           ::qex::test::KindParamName())

// Skips a case whose private server could not start (fails when its kind
// of database is required).
#define QEX_REQUIRE_PRIVATE_SERVER(server)                                                  \
  do {                                                                                    \
    if (!(server).started()) {                                                            \
      const bool qexMariaDb = (server).kind() == ::qex::test::TestDatabase::kMariaDb;     \
      if (std::getenv(qexMariaDb ? "QEX_REQUIRE_MARIADB" : "QEX_REQUIRE_PG") != nullptr) \
        FAIL() << (server).failure();                                                     \
      GTEST_SKIP() << "no private server: " << (server).failure();                       \
    }                                                                                     \
  } while (0)

// Skips a PostgreSQL or MariaDB case when no server was given (fails when
// one is required).
#define QEX_REQUIRE_DATABASE(kind)                                            \
  do {                                                                        \
    std::string qexWhy;                                                       \
    bool qexRequired = false;                                                 \
    if (!::qex::test::DatabaseAvailable((kind), qexWhy, qexRequired)) {       \
      if (qexRequired) FAIL() << qexWhy;                                      \
      GTEST_SKIP() << qexWhy;                                                 \
    }                                                                         \
  } while (0)

namespace qex::test {

// A suite run on both databases against a fresh warehouse with its log tables.
class WarehouseTest : public ::testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(GetParam());
    db_ = std::make_unique<TestDatabase>(GetParam());
    db_->CreateLogTables();
  }
  const TestDatabase& db() const { return *db_; }

  std::unique_ptr<TestDatabase> db_;
};

}  // namespace qex::test

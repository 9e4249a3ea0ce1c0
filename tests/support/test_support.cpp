/*
 * Gives tests what they need around the programs under test: temporary directories, started
 * processes with their output, ODBC access, and databases made for one test. Running a program is
 * a start followed by a collection that reads both outputs and waits for the process, and callers
 * may do the two steps apart. Server databases are created and dropped through the connection
 * strings in the environment, so availability has to be asked first. A failed start or SQL
 * statement is recorded as a test failure and the caller goes on with an empty or partial result.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// POSIX leaves this declaration to the program; it hands the test's own environment to the
// programs started.
extern char** environ;

namespace qex::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/qex-test.XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buffer.data();
  chmod(path_.c_str(), 0755);  // readable by a non-root test user as well
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    // The quotes keep a path with blanks in it one argument.
    const std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
}

// A line end at the close adds no empty line: "a\n\nb\n" gives "a", "" and "b". A last line
// without a line end counts too.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> ProgramResult::OutLines() const { return SplitLines(out); }
std::vector<std::string> ProgramResult::ErrLines() const { return SplitLines(err); }

std::string ProgramPath(const std::string& program) { return std::string(QEX_BIN_DIR) + "/" + program; }

// Takes over the process and both descriptors: they are closed and the process is waited for here,
// so the caller must not do so again. Both outputs are read side by side, because a program
// blocked on one full pipe would not get to finish the other.
ProgramResult CollectOutput(pid_t pid, int outFd, int errFd, const std::string& program, int timeoutSeconds) {
  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
  int open = 2;
  std::array<char, 65536> buffer{};
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The process is still waited for below, so a run that took too long normally ends with
      // status 137 (128 + 9) and the output read so far.
      kill(pid, SIGKILL);
      ADD_FAILURE() << program << " did not end within " << timeoutSeconds << " seconds";
      break;
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // A terminal reads EIO once the program and all its children closed it.
      const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips a negative descriptor, and the loop ends when both have reached their end.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer.data(), static_cast<std::size_t>(n));
      }
    }
  }
  // Descriptors are still open here only after the timeout or a failed poll.
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit with 3 gives 3; an end by SIGTERM (15) gives 143, as a shell reports it.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The process id and the reading ends are filled in only once the program has started, and then
// belong to the caller until FinishProgram takes them. Standard input is the test's own.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workDir, const std::vector<std::string>& extraEnvironment) {
  StartedProgram started;
  started.program = program;
  int outPipe[2], errPipe[2];
  // Close-on-exec: a server the program starts must not hold the pipes open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return started;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe descriptors close on exec, but the copies on 1 and 2 do not, so the program keeps
  // just these.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // A test run in the background of a shell has SIGINT ignored; the
  // program must meet the signals as a scheduler leaves them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag the set of signals above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // The working directory is changed through a shell-free wrapper: env -C.
  std::vector<std::string> command;
  if (!workDir.empty()) command = {"/usr/bin/env", "-C", workDir};
  else command = {"/usr/bin/env"};
  // env takes NAME=value entries before the program's name and adds them to the inherited
  // environment.
  for (const std::string& entry : extraEnvironment) command.push_back(entry);
  // A bare name means a program of the build; a name with a slash is used as it is.
  command.push_back(program.find('/') == std::string::npos ? ProgramPath(program) : program);
  for (const std::string& argument : arguments) command.push_back(argument);
  std::vector<char*> argv;
  // The pointers lead into the strings of 'command', which must not change from here until the
  // start.
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // What is spawned is env, which then becomes the program under the same process id, so signals
  // reach the program itself. A program that does not exist therefore shows as exit status 127
  // from env, not as a failed spawn.
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While the test held the writing ends, its reads would not see the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "could not start " << program;
    close(outPipe[0]);
    close(errPipe[0]);
    return started;
  }
  started.pid = pid;
  started.outFd = outPipe[0];
  started.errFd = errPipe[0];
  return started;
}

ProgramResult FinishProgram(const StartedProgram& started, int timeoutSeconds) {
  if (started.pid < 0) return ProgramResult();
  return CollectOutput(started.pid, started.outFd, started.errFd, started.program, timeoutSeconds);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, const std::vector<std::string>& extraEnvironment,
                         int timeoutSeconds) {
  return FinishProgram(StartProgram(program, arguments, workDir, extraEnvironment), timeoutSeconds);
}

ProgramResult RunProgramAfter(const std::string& setup, const std::string& program,
                              const std::vector<std::string>& arguments) {
  // The first argument after the script becomes $0, here the program's path, and "$@" passes the
  // others on without splitting them. exec puts the program in the shell's place, so limits or
  // settings made by 'setup' hold for it and the exit status is its own. The semicolon runs the
  // program even when 'setup' fails.
  std::vector<std::string> shellArguments = {"-c", setup + "; exec \"$0\" \"$@\"",
                                             program.find('/') == std::string::npos ? ProgramPath(program) : program};
  shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
  return RunProgram("/bin/sh", shellArguments);
}

namespace {

// One ODBC connection, open as long as the object lives. A failed connection is recorded, not
// thrown, so the statements after it fail in their turn.
struct Odbc {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  explicit Odbc(const std::string& connectionString) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The ODBC call takes a pointer to non-const characters, hence the copy.
    std::string text = connectionString;
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                                          0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) ADD_FAILURE() << "test connection failed: " << Error(SQL_HANDLE_DBC, dbc);
  }
  ~Odbc() {
    // A connection handle cannot be freed while connected, and the environment only after its
    // connections.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  static std::string Error(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Reads the first diagnostic record only; a message longer than the buffer arrives cut short.
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
  }
};

}  // namespace

// The statements share one connection, so a session setting or temporary table from one holds for
// the next. A failing statement is recorded and the following ones still run.
void Execute(const std::string& connectionString, const std::vector<std::string>& statements) {
  Odbc odbc(connectionString);
  for (const std::string& sql : statements) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &stmt);
    std::string text = sql;
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA is what an UPDATE or DELETE that touches no row returns, which is no error.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) ADD_FAILURE() << sql << ": " << Odbc::Error(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
}

// Fetches the whole result as text, one Value a column, empty for NULL. A failed statement gives
// no rows besides the test failure, so the caller must not count on a first row.
Rows Query(const std::string& connectionString, const std::string& sql) {
  Rows rows;
  Odbc odbc(connectionString);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &stmt);
  std::string text = sql;
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
    ADD_FAILURE() << sql << ": " << Odbc::Error(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
  }
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    Row row;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      std::string value;
      bool isNull = false;
      // A long value comes in pieces. One of 10000 bytes reports 10000 first and gives 8191 bytes;
      // the next call reports the 1809 left, which fit and end the loop.
      for (;;) {
        char piece[8192];
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, c, SQL_C_CHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
          ADD_FAILURE() << "SQLGetData: " << Odbc::Error(SQL_HANDLE_STMT, stmt);
          break;
        }
        if (indicator == SQL_NULL_DATA) {
          isNull = true;
          break;
        }
        // The driver may not know the length (SQL_NO_TOTAL). In both cases the buffer is full and
        // its last byte is the terminator, which is left out.
        if (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece)) {
          value.append(piece, sizeof piece - 1);
          continue;
        }
        value.append(piece, static_cast<std::size_t>(indicator));
        break;
      }
      // Keeps NULL apart from an empty text.
      row.push_back(isNull ? Value() : Value(value));
    }
    rows.push_back(std::move(row));
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return rows;
}

// An SQL NULL gives nullopt as well; only the recorded failure tells it from a result of the wrong
// shape.
Value Scalar(const std::string& connectionString, const std::string& sql) {
  const Rows rows = Query(connectionString, sql);
  if (rows.size() != 1 || rows[0].size() != 1) {
    ADD_FAILURE() << sql << ": expected one value";
    return std::nullopt;
  }
  return rows[0][0];
}

// Doubles quotes, so that it's becomes 'it''s'. MariaDB also reads a backslash as an escape by
// default, so there a\b becomes 'a\\b'; for the other kinds it stays single.
std::string TextLiteral(TestDatabase::Kind kind, const std::string& text) {
  std::string literal = "'";
  for (const char c : text) {
    if (c == '\'') {
      literal += "''";
    } else if (c == '\\' && kind == TestDatabase::kMariaDb) {
      literal += "\\\\";
    } else {
      literal += c;
    }
  }
  return literal + "'";
}

std::string BytesLiteral(TestDatabase::Kind kind, const std::string& hex) {
  // The hex text "AB01" becomes '\xAB01'::bytea for PostgreSQL and x'AB01' for the others.
  return kind == TestDatabase::kPostgres ? "'\\x" + hex + "'::bytea" : "x'" + hex + "'";
}

// A file that cannot be opened gives "", the same as an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  // The directory gives its entries in no fixed order; sorting lets a test compare the list.
  std::sort(names.begin(), names.end());
  return names;
}

// The field order here is what MessageNumbers looks for, so a change to one needs the other
// changed too.
std::string MessageLine(const std::string& program, const std::string& function, const std::string& number,
                        const std::string& severity, const std::string& text) {
  return "Error Message Issued by ProgramName=" + program + "; Issuing Function Name=" + function +
         "; Error Message Number=" + number + "; Severity=" + severity + "; Error Message=" + text;
}

std::vector<std::string> MessageNumbers(const std::string& lines) {
  std::vector<std::string> numbers;
  const std::string key = "; Error Message Number=";
  for (const std::string& line : SplitLines(lines)) {
    const std::size_t at = line.find(key);
    // A message number is eight characters long, as in QEXI0003. The numbers keep the order of the
    // lines, and lines without the key are passed over.
    if (at != std::string::npos) numbers.push_back(line.substr(at + key.size(), 8));
  }
  return numbers;
}

bool PostgresAvailable() {
  const char* conn = std::getenv("QEX_TEST_PG_CONN");
  // A variable that is set but empty counts as no server.
  return conn != nullptr && *conn != '\0';
}

bool MariaDbAvailable() {
  const char* conn = std::getenv("QEX_TEST_MARIADB_CONN");
  return conn != nullptr && *conn != '\0';
}

// 'why' and 'required' are written only when a server is absent, so the caller has to give them
// their starting values. The QEX_REQUIRE variables count as soon as they are set, whatever their
// value.
bool DatabaseAvailable(TestDatabase::Kind kind, std::string& why, bool& required) {
  switch (kind) {
    case TestDatabase::kSqlite:
      return true;
    case TestDatabase::kPostgres:
      if (PostgresAvailable()) return true;
      why = "no PostgreSQL cluster (QEX_TEST_PG_CONN)";
      required = std::getenv("QEX_REQUIRE_PG") != nullptr;
      return false;
    case TestDatabase::kMariaDb:
      if (MariaDbAvailable()) return true;
      why = "no MariaDB server (QEX_TEST_MARIADB_CONN)";
      required = std::getenv("QEX_REQUIRE_MARIADB") != nullptr;
      return false;
  }
  return false;
}

const char* KindName(TestDatabase::Kind kind) {
  switch (kind) {
    case TestDatabase::kSqlite:
      return "SQLite";
    case TestDatabase::kPostgres:
      return "PostgreSQL";
    case TestDatabase::kMariaDb:
      return "MariaDB";
  }
  return "?";
}

namespace {

// "Database=a;UID=u;" with "b" gives "Database=b;UID=u;". Where the attribute is absent it is
// added at the end, which needs a string that closes with ";".
std::string ReplaceDatabase(const std::string& connectionString, const std::string& database) {
  const std::string key = "Database=";
  const std::size_t at = connectionString.find(key);
  if (at == std::string::npos) return connectionString + "Database=" + database + ";";
  const std::size_t end = connectionString.find(';', at);
  return connectionString.substr(0, at + key.size()) + database +
         (end == std::string::npos ? std::string() : connectionString.substr(end));
}

std::string UniqueDatabaseName() {
  static std::atomic<int> counter{0};
  std::random_device random;
  // The process id keeps parallel test processes apart and the counter the databases of one
  // process; the random part makes a clash with a leftover of an earlier process with the same id
  // unlikely.
  return "qex_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(random() % 100000);
}

}  // namespace

TestDatabase::TestDatabase(Kind kind) : kind_(kind) {
  if (kind == kSqlite) {
    // The database file lies in the object's own temporary directory and goes with it, so the
    // destructor has nothing to drop for SQLite.
    connection_ = "Driver=SQLite3;Database=" + dir_.File("warehouse.db") + ";";
    catalog_ = "main";
    return;
  }
  catalog_ = UniqueDatabaseName();
  // The variable must be set, as a std::string cannot be made from a null pointer: ask
  // DatabaseAvailable before making a server database.
  const std::string admin = std::getenv(kind == kPostgres ? "QEX_TEST_PG_CONN" : "QEX_TEST_MARIADB_CONN");
  test::Execute(admin, {"CREATE DATABASE " + catalog_});
  connection_ = ReplaceDatabase(admin, catalog_);
}

TestDatabase::~TestDatabase() {
  if (kind_ == kPostgres && PostgresAvailable()) {
    // FORCE ends sessions still connected, such as one left by a killed program; PostgreSQL would
    // otherwise refuse the drop.
    test::Execute(std::getenv("QEX_TEST_PG_CONN"), {"DROP DATABASE IF EXISTS " + catalog_ + " WITH (FORCE)"});
  }
  if (kind_ == kMariaDb && MariaDbAvailable()) {
    test::Execute(std::getenv("QEX_TEST_MARIADB_CONN"), {"DROP DATABASE IF EXISTS " + catalog_});
  }
}

std::string TestDatabase::schema() const {
  switch (kind_) {
    case kSqlite:
      return "";
    case kPostgres:
      return "public";
    case kMariaDb:
      // In MariaDB a schema and a database are the same thing.
      return catalog_;
  }
  return "";
}

std::vector<std::string> TestDatabase::NamingArguments(const std::string& side) const {
  // For "In" on MariaDB this leads to InSchemaName=<the database> and SourceDatabase=ORACLE8; a
  // side other than "In" is taken as the target.
  const std::string kind = side == "In" ? "SourceDatabase" : "TargetDatabase";
  switch (kind_) {
    case kSqlite:
      return {kind + "=MSACCESS"};
    case kPostgres:
      return {side + "CatalogName=" + catalog_, side + "SchemaName=public"};
    case kMariaDb:
      return {side + "SchemaName=" + catalog_, kind + "=ORACLE8"};
  }
  return {};
}

std::string TestDatabase::QualifiedName(const std::string& table) const {
  switch (kind_) {
    case kSqlite:
      return table;
    case kPostgres:
      return catalog_ + ".public." + table;
    case kMariaDb:
      return catalog_ + "." + table;
  }
  return table;
}

void CreateLogTables(const std::string& connectionString, const std::string& schema) {
  // An empty schema, as SQLite has here, leaves the table names unqualified.
  const std::string prefix = schema.empty() ? "" : schema + ".";
  Execute(connectionString,
          {"CREATE TABLE " + prefix +
               "dw_message_table (program_name varchar(255), function_name varchar(255), message_number "
               "varchar(20), message_severity varchar(2), message_text varchar(4000))",
           "CREATE TABLE " + prefix +
               "dw_audit_table (program_name varchar(255), field_name varchar(255), total_rows numeric(19), "
               "integer_total numeric(19), dollar_total numeric(29,2))"});
}

// The member hides the free function of the same name, so the call has to name the namespace.
void TestDatabase::CreateLogTables(const std::string& schema) const { test::CreateLogTables(connection_, schema); }

// Gives "" when the directory cannot be made. Nothing here removes it: that is left to whoever
// asked for it.
std::string NewServerDirectory(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) == nullptr ? std::string() : std::string(buffer.data());
}

// Does not throw or record a test failure when the server does not start: failure_ then says why
// and connection_ stays empty, so a test has to look before it connects.
PrivateServer::PrivateServer(TestDatabase::Kind kind)
    : kind_(kind),
      script_(std::string(QEX_SCRIPTS_DIR) + (kind == TestDatabase::kMariaDb ? "/mariadb_cluster.sh" : "/pg_cluster.sh")) {
  dir_ = NewServerDirectory("qex-private");
  if (dir_.empty()) {
    failure_ = "mkdtemp failed";
    return;
  }
  const ProgramResult result = RunProgram(script_, {"start", dir_});
  const std::vector<std::string> lines = result.OutLines();
  if (result.exitStatus != 0 || lines.empty()) {
    failure_ = script_ + " start failed: " + result.err;
    return;
  }
  // The connection string is the last line the script prints; lines before it are ignored.
  connection_ = lines.back();
}

PrivateServer::~PrivateServer() {
  // Runs after a failed start too, as long as the directory was made, so a server that got halfway
  // is also told to stop.
  if (!dir_.empty()) RunProgram(script_, {"stop", dir_});
}

// The cluster's database "postgres" in schema public; the server's database "qex".
std::vector<std::string> PrivateServer::NamingArguments(const std::string& side) const {
  if (kind_ == TestDatabase::kMariaDb) {
    return {side + "SchemaName=qex", (side == "In" ? "SourceDatabase" : "TargetDatabase") + std::string("=ORACLE8")};
  }
  return {side + "CatalogName=postgres", side + "SchemaName=public"};
}

std::string PrivateServer::QualifiedName(const std::string& table) const {
  return (kind_ == TestDatabase::kMariaDb ? "qex." : "postgres.public.") + table;
}

bool PrivateServer::StopImmediately() { return RunProgram(script_, {"halt", dir_}).exitStatus == 0; }

// Uses the same directory as the start and leaves connection_ as it was, so tests go on with the
// connection string they already have.
bool PrivateServer::Restart() { return RunProgram(script_, {"resume", dir_}).exitStatus == 0; }

}  // namespace qex::test

// The driver's floor for an unload: runs "SELECT * FROM <table>" through the
// driver manager and fetches every row into bound character buffers, as
// QEXU001's unload does, and does nothing else with them.
//
//   fetch_floor "<connection string>" <table> [rows per fetch]
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Exits with 2 on missing arguments, 1 when the connection or the select fails, and 0 after
// printing the row count.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fetch_floor <connection string> <table> [rows per fetch]\n");
    return 2;
  }
  const SQLULEN rows = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
  SQLHENV environment = nullptr;
  SQLHDBC connection = nullptr;
  SQLHSTMT statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  // ODBC wants the version declared before a connection handle is allocated from the environment.
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  std::string text = argv[1];
  if (!SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                                      0, nullptr, SQL_DRIVER_NOPROMPT))) {
    std::fprintf(stderr, "fetch_floor: cannot connect\n");
    return 1;
  }
  SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  std::string query = std::string("SELECT * FROM ") + argv[2];
  if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS))) {
    std::fprintf(stderr, "fetch_floor: the select failed\n");
    return 1;
  }
  SQLSMALLINT columns = 0;
  SQLNumResultCols(statement, &columns);
  // Bytes per cell, terminating null included. A longer value is cut and the fetch returns
  // SQL_SUCCESS_WITH_INFO, which SQL_SUCCEEDED accepts, so its row still counts.
  constexpr SQLLEN kWidth = 1024;
  // One block per column, with a row's cell at row * 1024: for 100 rows a block has 102400 bytes
  // and row 3, counted from 0, starts at 3072. The driver keeps these addresses once bound, so the
  // vectors must not be resized afterwards.
  std::vector<std::vector<char>> buffers(static_cast<std::size_t>(columns), std::vector<char>(kWidth * rows));
  std::vector<std::vector<SQLLEN>> indicators(static_cast<std::size_t>(columns), std::vector<SQLLEN>(rows));
  SQLULEN fetched = 0;
  SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  for (SQLSMALLINT c = 0; c < columns; ++c) {
    SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, buffers[c].data(), kWidth,
               indicators[c].data());
  }
  // The driver sets fetched anew on each fetch, and the last block may be short: 250 rows at 100
  // per fetch add up as 100 + 100 + 50.
  unsigned long long total = 0;
  while (SQL_SUCCEEDED(SQLFetchScroll(statement, SQL_FETCH_NEXT, 0))) total += fetched;
  std::printf("%llu rows\n", total);
  // Handles go in reverse order of creation, and the connection must be disconnected before its
  // handle can be freed.
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return 0;
}

// The driver's floor for an unload: runs "SELECT * FROM <table>" through the
// driver manager and fetches every row into bound character buffers, as
// QEXU001's unload does, and does nothing else with them.
//
// Given a file, the floor also writes what an unload cannot do without: the
// work file's lines of the rows (a header of the columns' descriptions, then
// "n~value~null~..." per row, trailing blanks dropped), the same bytes as
// QEXU001 writes, assembled plainly and without its checks of the values,
// in writes of 1 MB into a new file beside the named one that is synced
// (its write-back started after each write) and renamed over it.
//
//   fetch_floor "<connection string>" <table> [rows per fetch] [file]
#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWriteSize = 1 << 20;

struct Output {
  int descriptor = -1;
  std::string text;
  off_t written = 0;

  bool Drain() {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    (void)::sync_file_range(descriptor, written, static_cast<off_t>(done), SYNC_FILE_RANGE_WRITE);
    written += static_cast<off_t>(done);
    text.clear();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fetch_floor <connection string> <table> [rows per fetch] [file]\n");
    return 2;
  }
  const SQLULEN rows = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
  const std::string path = argc > 4 ? argv[4] : "";
  SQLHENV environment = nullptr;
  SQLHDBC connection = nullptr;
  SQLHSTMT statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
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
  constexpr SQLLEN kWidth = 1024;
  std::vector<std::vector<char>> buffers(static_cast<std::size_t>(columns), std::vector<char>(kWidth * rows));
  std::vector<std::vector<SQLLEN>> indicators(static_cast<std::size_t>(columns), std::vector<SQLLEN>(rows));
  SQLULEN fetched = 0;
  SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  for (SQLSMALLINT c = 0; c < columns; ++c) {
    SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, buffers[c].data(), kWidth,
               indicators[c].data());
  }

  Output out;
  std::string temp;
  if (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".floor";
    out.descriptor = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out.descriptor < 0) {
      std::fprintf(stderr, "fetch_floor: cannot create %s\n", temp.c_str());
      return 1;
    }
    out.text.reserve(2 * kWriteSize);
    out.text += std::to_string(columns) + "~";
    for (SQLSMALLINT c = 0; c < columns; ++c) {
      SQLCHAR name[1024];
      SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLength, &type, &size, &digits,
                     &nullable);
      const char* n = reinterpret_cast<const char*>(name);
      const bool key = std::strlen(n) > 3 && strncasecmp(n, "PK_", 3) == 0;
      out.text += std::string(n) + "~" + (key ? "1" : "0") + "~" + std::to_string(type) + "~" + std::to_string(size) +
                  "~" + std::to_string(digits) + "~" + std::to_string(nullable) + "~";
    }
    out.text += "\n";
  }
  const std::string count = std::to_string(columns) + "~";
  unsigned long long total = 0;
  while (SQL_SUCCEEDED(SQLFetchScroll(statement, SQL_FETCH_NEXT, 0))) {
    total += fetched;
    if (out.descriptor < 0) continue;
    for (SQLULEN r = 0; r < fetched; ++r) {
      out.text += count;
      for (SQLSMALLINT c = 0; c < columns; ++c) {
        const SQLLEN length = indicators[c][r];
        if (length == SQL_NULL_DATA) {
          out.text += "~1~";
          continue;
        }
        const char* value = buffers[c].data() + r * kWidth;
        std::size_t n = static_cast<std::size_t>(length);
        while (n > 0 && value[n - 1] == ' ') --n;
        out.text.append(value, n);
        out.text += "~0~";
      }
      out.text += '\n';
    }
    if (out.text.size() >= kWriteSize && !out.Drain()) {
      std::fprintf(stderr, "fetch_floor: a write failed\n");
      return 1;
    }
  }
  if (out.descriptor >= 0 &&
      (!out.Drain() || ::fsync(out.descriptor) != 0 || ::close(out.descriptor) != 0 ||
       std::rename(temp.c_str(), path.c_str()) != 0)) {
    std::fprintf(stderr, "fetch_floor: the file could not be completed\n");
    return 1;
  }
  std::printf("%llu rows\n", total);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return 0;
}

/*
 * Runs a parameterized query on a statement handle of its own and collects the result as text.
 * QueryTexts binds the parameters, executes, then fetches row by row and hands each column to
 * ReadValue, which joins the pieces the driver delivers. Columns are read in ascending order, as
 * SQLGetData requires of drivers without extensions.
 */
#include "framework/odbc/catalog_query.h"

#include <sql.h>
#include <sqlext.h>

#include <array>

#include "framework/odbc/odbc_handle.h"

namespace qex {
namespace {

// One value of the current row, read whole in pieces.
bool ReadValue(SQLHSTMT statement, SQLUSMALLINT column, std::string& value) {
  value.clear();
  std::array<char, 1024> piece{};
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, piece.data(), piece.size(), &indicator);
    if (rc == SQL_NO_DATA) return true;  // the previous piece was the last
    if (!SQL_SUCCEEDED(rc)) return false;
    if (indicator == SQL_NULL_DATA) return true;
    if (rc == SQL_SUCCESS) {
      value.append(piece.data(), static_cast<std::size_t>(indicator));
      return true;
    }
    // A value of 2500 bytes arrives as 1023, 1023 and 454 bytes: the first two calls answer
    // SQL_SUCCESS_WITH_INFO, the last SQL_SUCCESS with the length that remained.
    value.append(piece.data(), piece.size() - 1);  // cut: a full piece and its terminator
  }
}

}  // namespace

bool QueryTexts(DBConnection& connection, const std::string& text, const std::vector<std::string>& parameters,
                std::vector<TextRow>& rows) {
  rows.clear();
  OdbcHandle statement;
  if (!SQL_SUCCEEDED(statement.Allocate(SQL_HANDLE_STMT, connection.connectionHandle()))) return false;
  // Sized once before binding: the driver keeps pointers to these elements until execution, and a
  // vector that grew would leave them dangling.
  std::vector<SQLLEN> lengths(parameters.size());
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    lengths[i] = static_cast<SQLLEN>(parameters[i].size());
    const SQLULEN size = parameters[i].empty() ? 1 : parameters[i].size();
    if (!SQL_SUCCEEDED(SQLBindParameter(statement.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                        SQL_VARCHAR, size, 0, const_cast<char*>(parameters[i].data()), lengths[i],
                                        &lengths[i]))) {
      return false;
    }
  }
  std::string copy = text;
  if (!SQL_SUCCEEDED(SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS))) return false;
  SQLSMALLINT columns = 0;
  // A statement without a result set is a failure, while a result set without rows is a success
  // that leaves 'rows' empty.
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement.get(), &columns)) || columns <= 0) return false;
  for (SQLRETURN rc = SQLFetch(statement.get()); rc != SQL_NO_DATA; rc = SQLFetch(statement.get())) {
    if (!SQL_SUCCEEDED(rc)) return false;
    TextRow row(static_cast<std::size_t>(columns));
    for (SQLSMALLINT c = 0; c < columns; ++c) {
      if (!ReadValue(statement.get(), static_cast<SQLUSMALLINT>(c + 1), row[static_cast<std::size_t>(c)])) return false;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace qex

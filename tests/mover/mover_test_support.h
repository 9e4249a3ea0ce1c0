// Running QEXU001 against the test databases: where a table lives on each
// kind of database and how the program's arguments name it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "tests/support/test_support.h"

namespace qex::test {

// A column set of these names, keys marked as the table's description marks them.
inline ColumnSet ColumnsNamed(std::initializer_list<const char*> names) {
  ColumnSet columns;
  for (const char* name : names) {
    ColumnDescriptor column;
    column.columnName = name;
    column.keyFlag = IsKeyColumnName(name) ? 1 : 0;
    columns.push_back(column);
  }
  return columns;
}

// The arguments that place the input ("In") or output ("Out") table.
inline std::vector<std::string> TableArguments(const TestDatabase& db, const std::string& side,
                                               const std::string& table) {
  const std::string connection = side == "In" ? "DBConnectionInParameter" : "DBConnectionOutParameter";
  std::vector<std::string> arguments = {connection + "=" + db.connectionString(), side + "TableName=" + table};
  for (const std::string& naming : db.NamingArguments(side)) arguments.push_back(naming);
  return arguments;
}

// The table's name as the program qualifies it.
inline std::string QualifiedName(const TestDatabase& db, const std::string& table) { return db.QualifiedName(table); }

inline std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 'name' as a quoted identifier in the tests' own statements on the database.
inline std::string QuotedIdentifier(const TestDatabase& db, const std::string& name) {
  const char quote = db.kind() == TestDatabase::kMariaDb ? '`' : '"';
  std::string quoted(1, quote);
  for (const char c : name) quoted += c == quote ? std::string(2, c) : std::string(1, c);
  return quoted + quote;
}

inline ProgramResult RunMover(const std::vector<std::string>& arguments) { return RunProgram("QEXU001", arguments); }

// The output table "dst" of the tests of bad records and ranges, whose
// values a record can fail by its own fault (a NULL name, a negative
// amount, a name too long), and the header of its work files.
inline const std::string kDstHeader = "3~pk_id~1~4~10~0~0~name~0~12~30~0~0~amount~0~2~8~2~1~\n";
inline const std::string kCreateDst =
    "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30) NOT NULL, "
    "amount numeric(8,2) CHECK (amount >= 0))";

using Numbers = std::vector<std::string>;

// The message numbers after the two start messages, without the drivers' diagnostics.
inline Numbers Steps(const ProgramResult& r) {
  Numbers steps;
  const Numbers numbers = MessageNumbers(r.err);
  for (std::size_t i = 2; i < numbers.size(); ++i) {
    if (numbers[i] != "QEXS9001") steps.push_back(numbers[i]);
  }
  return steps;
}

// The text of the restart message, empty when there is none.
inline std::string RestartText(const ProgramResult& r) {
  const std::string mark = "how to go on are as follows:";
  const std::size_t at = r.err.find(mark);
  if (at == std::string::npos) return std::string();
  const std::size_t end = r.err.find("***", at);
  return r.err.substr(at + mark.size(), end - at - mark.size());
}

}  // namespace qex::test

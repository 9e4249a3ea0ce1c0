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

inline ProgramResult RunMover(const std::vector<std::string>& arguments) { return RunProgram("QEXU001", arguments); }

// One unload of a table by QEXU001, traced: its outcome, the work file it
// left and the trace lines that name the path its rows took.
struct UnloadRun {
  ProgramResult result;
  std::string file;
  std::vector<std::string> paths;
};
// 'options' are added to the connection string; 'bulkPath', where given,
// is the BulkPath argument; 'more' any other arguments.
inline UnloadRun RunUnload(const TestDatabase& db, const std::string& table, const std::string& work,
                           const std::string& options, const std::string& bulkPath,
                           const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = Join(TableArguments(db, "In", table), {"WorkFileName=" + work,
                                                                              "DataMovementOption=Unload", "Audit=Yes",
                                                                              "DebugLevel=1"});
  arguments[0] += options;
  if (!bulkPath.empty()) arguments.push_back("BulkPath=" + bulkPath);
  arguments.insert(arguments.end(), more.begin(), more.end());
  UnloadRun unload{RunMover(arguments), ReadFile(work), {}};
  for (const std::string& line : unload.result.OutLines()) {
    if (line.rfind("Unload_Path=", 0) == 0) unload.paths.push_back(line);
  }
  return unload;
}

// A random unload scenario's table (the statements that make it) and the
// driver options it runs under, told in a failure's message.
struct UnloadScenarioText {
  std::vector<std::string> setup;
  std::string options;

  std::string Describe() const {
    std::string text = "options '" + options + "'\n";
    for (const std::string& statement : setup) text += statement + ";\n";
    return text;
  }
};

}  // namespace qex::test

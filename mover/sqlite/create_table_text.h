// What the text of a SQLite CREATE TABLE statement (as sqlite_master keeps
// it) says that the catalog pragmas do not: constraints that resolve their
// own conflicts, deferrable foreign keys, each column's collation and the
// names each CHECK constraint reads. Read token by token, so that quoted
// names, strings and comments are told apart from the words of the syntax.
#pragma once

#include <string>
#include <vector>

namespace qex {

struct CreateTableText {
  bool read = false;             // the text is a CREATE TABLE with a column list
  bool conflictClauses = false;  // an ON CONFLICT clause anywhere
  bool deferrable = false;       // the word DEFERRABLE anywhere (NOT DEFERRABLE too)
  struct Column {
    std::string name;
    std::string collation = "BINARY";  // the column's COLLATE, else the default
  };
  std::vector<Column> columns;
  // Per CHECK constraint, the names in its expression (quoted or not; words
  // of the syntax and function names among them).
  std::vector<std::vector<std::string>> checks;
};

CreateTableText ReadCreateTableText(const std::string& text);

}  // namespace qex

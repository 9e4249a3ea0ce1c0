// SQLite's fast path for the multi-row updates: one execution of
//   "UPDATE t AS q SET X = json_extract(v.value, '$[1]') FROM json_each(?) AS v
//    WHERE q.PK_A = json_extract(v.value, '$[0]')"
// carries many records as one JSON array of arrays of texts. The SQLite
// driver hands a character marker's value over as text, and a JSON string
// comes back from json_extract as the same text, so every value meets its
// column as a marker's would; the statement is parsed once per execution
// however many records it carries.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "column_set.h"
#include "db_connection.h"
#include "db_statement.h"
#include "execution_limits.h"

namespace qex {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF): all that the JSON functions promise to keep.
bool ValidUtf8(const std::string& text);

// Appends a JSON string holding the text exactly (quotes, backslashes and
// control characters escaped).
void AppendJsonString(std::string& json, const std::string& text);

std::string JsonUpdateText(const std::string& qualifiedName, const ColumnSet& columns);

class JsonUpdate {
 public:
  // Null when a column is of a type whose values the driver binds other
  // than as text, or the statement cannot be prepared (a SQLite without JSON).
  static std::unique_ptr<JsonUpdate> Create(DBConnection& connection, const DBStatement& update);
  JsonUpdate(DBConnection& connection, const DBStatement& update);

  static constexpr std::size_t kRowsPerStatement = kRowsPerExecution;
  // Fills record 'row' of the next execution (0 starts a new one).
  void Set(std::size_t row, const ColumnSet& values);
  // Whether every text set since the start of the execution is valid UTF-8,
  // which is all the JSON functions promise to keep.
  bool carriesAll() const { return carriesAll_; }
  // Runs the records set: the number of table rows changed, -1 on failure.
  long long Execute();

 private:
  DBStatement statement_;
  std::string json_;
  bool carriesAll_ = true;
};

}  // namespace qex

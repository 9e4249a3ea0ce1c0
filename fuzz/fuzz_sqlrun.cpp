// The SQL script reader over any file content: the input is written to a
// temporary file and read statement by statement to the end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/text/line_file.h"
#include "fuzz/scratch_file.h"
#include "sqlrun/sql_statement_reader.h"
#include "sqlrun/statement_quote.h"
#include "framework/text/text_widths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = qex::fuzz::WriteScratchFile(data, size);

  qex::SqlScript script;
  script.mode = qex::LineFile::kInput;
  script.fileName = path;
  if (!script.Open()) std::abort();
  std::string statement;
  std::size_t taken = 0;
  // Every statement takes in at least one line, so the reading must end
  // within one statement per byte (plus one for a last empty line).
  for (std::size_t statements = 0;; ++statements) {
    if (statements > size + 1) __builtin_trap();
    if (qex::ReadSqlStatement(script, statement) != 1) __builtin_trap();
    if (!script.statementFound) break;
    if (statement.find(';') != std::string::npos) __builtin_trap();
    taken += statement.size();
    // The quote of every statement must fit a message.
    const std::string quoted = qex::QuoteStatement(qex::msg::QEXS0132, statement, "***").text;
    if (quoted.size() > qex::kMessageTextWidth || quoted.compare(quoted.size() - 3, 3, "***") != 0) __builtin_trap();
  }
  if (taken > size) __builtin_trap();
  script.Close();
  return 0;
}

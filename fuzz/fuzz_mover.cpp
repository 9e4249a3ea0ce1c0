// The work-file reader over any file content: the input is written to a
// temporary file, its header read, then every record to the end, each
// copied into a small target column set as a load would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/text/line_file.h"
#include "fuzz/scratch_file.h"
#include "mover/work_file/work_file.h"

namespace {

// The columns of a prepared insert: an integer and a varchar(30) bound (as
// the load binds them, with buffers that grow to the values), one not.
qex::ColumnSet TargetColumns() {
  qex::ColumnSet target(3);
  target[0].columnName = "PK_ID";
  target[0].sqlType = 4;  // SQL_INTEGER
  target[0].columnSize = 10;
  target[0].parameterBuffer.assign(12, '\0');
  target[1].columnName = "name";
  target[1].sqlType = 12;  // SQL_VARCHAR
  target[1].columnSize = 30;
  target[1].parameterBuffer.assign(31, '\0');
  target[2].columnName = "NOTE";
  return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = qex::fuzz::WriteScratchFile(data, size);

  qex::WorkFile work;
  work.mode = qex::LineFile::kInput;
  work.fileName = path;
  if (!work.Open()) std::abort();
  if (!qex::ReadHeader(work)) return 0;
  if (work.endOfFile) {
    if (!work.columns.empty()) __builtin_trap();
    return 0;
  }
  if (work.columns.size() != static_cast<std::size_t>(work.columnCount)) __builtin_trap();
  qex::RenameFactTableKeys(work.columns, 3);
  qex::ColumnSet target = TargetColumns();
  const std::vector<int> match = qex::MatchColumnsByName(work.columns, target);
  if (match.size() != target.size()) __builtin_trap();

  // Every record takes in at least one line feed of the input.
  for (std::size_t records = 0;; ++records) {
    if (records > size) __builtin_trap();
    if (!qex::ReadRecord(work)) break;
    if (work.endOfFile) break;
    std::string oversized;
    if (!qex::CopyValuesTo(work.columns, match, target, oversized)) {
      if (oversized.empty()) __builtin_trap();
      continue;
    }
    // Copied whole, never cut, and within what the bound columns take.
    for (std::size_t t = 0; t < target.size(); ++t) {
      const qex::ColumnDescriptor& entry = target[t];
      if (match[t] < 0) {
        if (entry.nullFlag != 1 || !entry.value.empty()) __builtin_trap();
        continue;
      }
      const qex::ColumnDescriptor& from = work.columns[static_cast<std::size_t>(match[t])];
      if (entry.value != from.value || entry.nullFlag != from.nullFlag) __builtin_trap();
      if (!entry.parameterBuffer.empty() && entry.nullFlag != 1 && entry.value.size() >= qex::ParameterCapacity(entry)) {
        __builtin_trap();
      }
    }
  }
  work.Close();
  return 0;
}

// The records of one group of the grouped load (grouped_load.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "mover/grouped_load.h"

namespace qex {

// The work-file values of each record of a group, from which its writers
// and its records' own statements take them. The storage is reused from
// group to group.
struct Mover::GroupedLoad::RecordGroup {
  std::vector<ColumnSet> records;  // the work-file columns as each record left them
  std::size_t size = 0;
  long long first = 0;             // the work-file number of the first record
  std::vector<std::string> lines;  // with a reject file: each record's line as read

  // Takes the values the work file just read: its columns change places
  // with the slot's (a copy of them the first time), which the next read
  // overwrites. No value is copied.
  void Add(ColumnSet& columns) {
    if (records.size() <= size) records.resize(size + 1);
    ColumnSet& record = records[size++];
    if (record.size() != columns.size()) record = columns;
    record.swap(columns);
  }
  void AddLine(const std::string& line) {
    if (lines.size() < size) lines.resize(size);
    lines[size - 1].assign(line);
  }
};

}  // namespace qex

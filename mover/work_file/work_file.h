// The work file of QEXU001: a line file holding one header line that
// describes the columns and one "~"-separated data line per row.
//
//   n~name~key~type~size~digits~nullable~ ...   (header)
//   n~value~null~ ...                           (data line)
//
// The format has no quoting and no escape, so the writer refuses what it
// cannot carry instead of writing a line that would read back differently,
// and the reader refuses what lies outside the format instead of guessing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/text/line_file.h"
#include "framework/text/text_widths.h"

namespace qex {

// Longest line text, without its line feed: the line buffer must also hold
// the line feed and a terminator.
inline constexpr std::size_t kWorkFileLineLimit = kLineBufferWidth - 1;
// Every field other than a value is at most this long on reading.
inline constexpr std::size_t kWorkFileNameFieldWidth = 255;

// A work file open for reading or writing, with the columns its header
// describes: ReadHeader sets them, ReadRecord their values.
class WorkFile : public LineFile {
 public:
  // Closing or giving up the file also lets go of its columns.
  bool Close();
  void Abandon();

  ColumnSet columns;
  int columnCount = 0;  // the header's, read or written
  // The last record ReadRecord delivers (a load's LastRecord): the next read
  // ends the file there, as its end would, without reading on. 0: the file's end.
  long long lastRecord = 0;
};

// Why a row cannot be written, and the column (from 0) where it showed.
struct RowRefusal {
  enum Reason { kNone, kUncarriableCharacter, kLineTooLong };
  Reason reason = kNone;
  std::size_t column = 0;
};

// Assembles the header line in 'line'; false when a column name cannot be
// carried (delimiter or line break) or the line would be too long.
bool BuildHeaderLine(const ColumnSet& columns, std::string& line);
// Assembles the data line of the values in 'line'; the refusal says why it
// could not be built.
RowRefusal BuildRecordLine(const std::vector<ValueView>& values, std::string& line);
RowRefusal BuildRecordLine(const ColumnSet& columns, std::string& line);

// Writer. Each line is assembled in the file's line buffer and written in
// one write; false when it cannot be carried or the write failed.
bool WriteHeader(WorkFile& file, const ColumnSet& columns);
bool WriteRecord(LineFile& file, const ColumnSet& columns, RowRefusal& refusal);
bool WriteRecord(LineFile& file, const std::vector<ValueView>& values, RowRefusal& refusal);

// Reader. Both report success at the end of the file and set endOfFile. A
// read error, a line longer than the buffer or a malformed header is a
// failure; so is any data line but the one the writer writes: the header's
// count of values, each with its null flag 0 or 1, no NUL byte, nothing
// after the last delimiter (but a carriage return). Such lines come only
// from damage or hand editing. ReadRecord then says in lineFault which
// record (1 is the first line after the header) and what is wrong with it.
// ReadHeader keeps the header line as it was read in 'headerLine' when given.
bool ReadHeader(WorkFile& file, std::string* headerLine = nullptr);
bool ReadRecord(WorkFile& file);
// One data line (as read, delimiters in place) into the columns: empty when
// it is a record of them, else what is wrong with it (the columns' values
// are then unspecified).
std::string ParseRecordLine(std::string_view line, ColumnSet& columns);
// After a read that set endOfFile: true when the file ended inside a line,
// which is not delivered (a file cut short, or a last line without its
// line feed).
bool EndedWithinLine(const LineFile& file);
// The data lines of the work file at 'path', each ended by its line feed,
// counted up to 'limit' (fewer when it holds fewer): what a load will find
// as records. -1 when the file cannot be read.
long long CountRecordLines(const std::string& path, long long limit);

// The first column whose name is longer than the work file and the load
// carry (kColumnNameWidth characters), or null.
const ColumnDescriptor* OverlongColumnName(const ColumnSet& columns);

// For each column of 'target', the index of the first work-file column of
// the same name (letter case ignored), or -1: computed once per file.
std::vector<int> MatchColumnsByName(const ColumnSet& workColumns, const ColumnSet& target);
// The same, with the work-file columns' names as given (the names as the
// target's database resolves them, in the work file's order).
std::vector<int> MatchColumnsByName(const std::vector<std::string>& workNames, const ColumnSet& target);
// The names of the work-file columns that no target column found, whose
// values are not loaded, each in double quotes: "a", "b"; empty: none.
std::string UnmatchedColumnNames(const ColumnSet& workColumns, const std::vector<int>& match);
// True when no target column found a work-file column.
bool NothingMatched(const std::vector<int>& match);

// Sets every target column from its matched work-file column, NULL where
// there is none. Fails, naming the column in 'oversizedColumn' (whose entry
// then holds the value), when the target cannot take a value as a parameter
// (FitParameter): nothing is cut.
bool CopyValuesTo(const ColumnSet& workColumns, const std::vector<int>& match, ColumnSet& target,
                  std::string& oversizedColumn);

// Fact-table loads: a work-file column "DK_x" among the first 'limit'
// columns becomes "pK_x", so that it fills the output table's key "PK_x".
void RenameFactTableKeys(ColumnSet& workColumns, std::size_t limit);

}  // namespace qex

// Reading the work file: its header into the columns it describes, and
// each data line into their values, a line the format does not allow told
// apart from the end of the file.
#include <cstring>
#include <string>
#include <string_view>

#include "framework/text/whole_number.h"
#include "mover/work_file/work_file.h"

namespace qex {
namespace {

// Room reserved for a value when the header is read: values are read whole
// whatever their size, this only spares reallocations for usual sizes.
constexpr std::size_t kValueReserveLimit = 4096;

// The field at the cursor, up to its terminator (or the line end).
std::string_view CurrentFieldView(const LineFile& file) {
  if (file.fieldCursor >= file.lineEnd) return {};
  const std::string_view line(file.lineBuffer.data(), file.lineEnd);
  std::size_t end = line.find('\0', file.fieldCursor);
  if (end == std::string_view::npos) end = file.lineEnd;
  return line.substr(file.fieldCursor, end - file.fieldCursor);
}

// The integer fields convert like the C library's atoi: white space
// skipped, optional sign, digits up to the first other character; digits
// past 2^40 (far beyond any count, size or code) no longer count.
constexpr WholeNumberForm kIntegerField{true, true, true, 1LL << 40};

long long IntegerField(std::string_view field) { return ReadWholeNumber(field, kIntegerField).value_or(0); }

int IntField(std::string_view field) {
  const long long number = IntegerField(field);
  constexpr long long kIntLimit = 2147483647;
  return static_cast<int>(number > kIntLimit ? kIntLimit : (number < -kIntLimit ? -kIntLimit : number));
}

// Reads the next line and splits it, after keeping it as read in 'text'
// when given; false on a read error or a line longer than the buffer. At
// the end of the file only endOfFile is set.
bool ReadAndSplitLine(LineFile& file, std::string* text) {
  file.ReadLine();
  if (file.readError || file.lineCut) return false;
  if (file.endOfFile) {
    file.moreToRead = false;  // a last line without its line feed is not delivered
    return true;
  }
  if (text != nullptr) *text = file.lineBuffer;
  file.SplitFields();
  return true;
}

// Where a NUL byte stands on a data line, by the field it falls in.
std::string NulPlace(std::string_view line, std::size_t at) {
  std::size_t field = 0;
  for (std::size_t i = 0; i < at; ++i) field += line[i] == '~' ? 1 : 0;
  if (field == 0) return "its count";
  if (field % 2 == 1) return "value " + std::to_string((field + 1) / 2);
  return "the null flag of value " + std::to_string(field / 2);
}

std::size_t CountTerminators(const LineFile& file) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < file.lineEnd; ++i) count += file.lineBuffer[i] == '\0' ? 1 : 0;
  return count;
}

}  // namespace

bool WorkFile::Close() {
  columns.clear();
  return LineFile::Close();
}

void WorkFile::Abandon() {
  LineFile::Abandon();
  columns.clear();
}


bool ReadHeader(WorkFile& file, std::string* headerLine) {
  if (!ReadAndSplitLine(file, headerLine)) return false;
  if (file.endOfFile) return true;
  const long long n = IntegerField(CurrentFieldView(file));
  // Six fields per column after the count, each ended by its delimiter.
  if (n < 0 || CountTerminators(file) < static_cast<std::size_t>(6 * n + 1)) return false;
  ColumnSet columns(static_cast<std::size_t>(n));
  for (ColumnDescriptor& column : columns) {
    file.NextField();
    const std::string_view name = CurrentFieldView(file);
    if (name.size() > kWorkFileNameFieldWidth) return false;
    column.columnName.assign(name);
    column.columnCount = static_cast<int>(n);
    file.NextField();
    column.keyFlag = IntField(CurrentFieldView(file));
    file.NextField();
    column.sqlType = IntField(CurrentFieldView(file));
    file.NextField();
    column.columnSize = IntegerField(CurrentFieldView(file));
    file.NextField();
    column.decimalDigits = IntField(CurrentFieldView(file));
    file.NextField();
    column.nullable = IntField(CurrentFieldView(file));
    const std::size_t reserve = column.columnSize > 0 ? static_cast<std::size_t>(column.columnSize) + 4 : 4;
    column.value.reserve(reserve < kValueReserveLimit ? reserve : kValueReserveLimit);
  }
  file.columns = std::move(columns);
  file.columnCount = static_cast<int>(n);
  return true;
}

std::string ParseRecordLine(std::string_view line, ColumnSet& columns) {
  const std::size_t n = columns.size();
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) return NulPlace(line, nul) + " holds a NUL byte";
  // A carriage return before the line feed (a file written on Windows) lies
  // after the last delimiter and does no harm.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return "the line is empty";
  std::size_t end = line.find('~');
  const std::string_view count = line.substr(0, end);
  if (!IsPlainInteger(count) || end == std::string_view::npos) return "its first field is no count of values";
  if (count[0] == '-' || count.size() > 9 || IntegerField(count) != static_cast<long long>(n)) {
    return "it announces " + std::string(count) + " values, the header describes " + std::to_string(n) + " columns";
  }
  const auto shortOf = [n](std::size_t pairs) {
    return "it ends after " + std::to_string(pairs) + " of the " + std::to_string(n) +
           " values and null flags it announces";
  };
  std::size_t at = end + 1;
  for (std::size_t i = 0; i < n; ++i) {
    end = line.find('~', at);
    if (end == std::string_view::npos) return shortOf(i);
    const std::string_view value = line.substr(at, end - at);
    at = end + 1;
    end = line.find('~', at);
    if (end == std::string_view::npos) return shortOf(i);
    const std::string_view flag = line.substr(at, end - at);
    at = end + 1;
    if (flag != "0" && flag != "1") return "the null flag of value " + std::to_string(i + 1) + " is neither 0 nor 1";
    columns[i].value.assign(value);
    columns[i].nullFlag = flag[0] - '0';
  }
  if (at < line.size()) return "it holds more than the " + std::to_string(n) + " values and null flags it announces";
  return std::string();
}

bool ReadRecord(WorkFile& file) {
  file.lineFault.clear();
  const std::size_t record = file.linesRead;  // the header is line 1
  const auto refuse = [&](const std::string& what) {
    file.lineFault = "record " + std::to_string(record) + ": " + what;
    return false;
  };
  if (file.lastRecord > 0 && static_cast<long long>(record) > file.lastRecord) {
    file.lineBuffer.clear();  // not a line cut short: nothing was read
    file.lineEnd = 0;
    file.lineCut = false;
    file.endOfFile = true;
    file.moreToRead = false;
    return true;
  }
  file.ReadLine();
  if (file.readError) return refuse("the file could not be read (" + std::string(std::strerror(file.errorNumber())) + ")");
  if (file.lineCut) return refuse("the line is longer than " + std::to_string(kLineBufferWidth) + " characters");
  if (file.endOfFile) {
    file.moreToRead = false;  // a last line without its line feed is not delivered
    return true;
  }
  const std::string fault = ParseRecordLine(file.lineBuffer, file.columns);
  return fault.empty() || refuse(fault);
}

bool EndedWithinLine(const LineFile& file) { return file.endOfFile && !file.lineBuffer.empty(); }

long long CountRecordLines(const std::string& path, long long limit) {
  LineFile file;
  file.fileName = path;
  file.mode = LineFile::kInput;
  if (!file.Open()) return -1;
  long long lines = 0;  // ended by their line feed, the header's included
  while (lines <= limit) {
    file.ReadLine();
    if (file.readError) return -1;
    if (file.endOfFile) break;
    if (!file.lineCut) ++lines;  // the pieces of a long line count once, with the last
  }
  return lines > 0 ? lines - 1 : 0;
}


}  // namespace qex

#include "mover/work_file/work_file.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

// Room reserved for a value when the header is read: values are read whole
// whatever their size, this only spares reallocations for usual sizes.
constexpr std::size_t kValueReserveLimit = 4096;

// The characters the format cannot carry, looked for eight at a time. A
// word holds a byte under n (n up to 128) exactly when
// (w - n * 0x01..01) & ~w & 0x80..80 is not zero, and a byte equal to c
// when w ^ (c * 0x01..01) holds a byte under 1. A first, cheaper test for
// any byte under 0x0E (NUL, line feed and carriage return among them) or a
// '~' is refined only where it finds one.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

constexpr std::uint64_t BytesUnder(std::uint64_t word, unsigned n) { return (word - kOnes * n) & ~word & kHighBits; }
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
  return BytesUnder(word ^ (kOnes * static_cast<unsigned char>(c)), 1);
}

constexpr bool HoldsRefused(std::uint64_t word) {
  const std::uint64_t tildes = word ^ (kOnes * '~');
  const std::uint64_t candidates = ((word - kOnes * 0x0E) & ~word) | ((tildes - kOnes) & ~tildes);
  if ((candidates & kHighBits) == 0) return false;
  return (BytesUnder(word, 1) | BytesEqual(word, '~') | BytesEqual(word, '\r') | BytesEqual(word, '\n')) != 0;
}

std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

std::uint32_t HalfWord(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// Up to 3 bytes (first, middle, last) in a word filled with a byte that is
// carried (0x01).
std::uint64_t ShortWord(const char* bytes, std::size_t size) {
  return (kOnes & ~std::uint64_t{0xFFFFFF}) | static_cast<unsigned char>(bytes[0]) |
         std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8 |
         std::uint64_t{static_cast<unsigned char>(bytes[size - 1])} << 16;
}

// Whether the text holds no character the format cannot carry; with 'to',
// the text is copied there as it is checked (part of it where refused). The
// words read overlap at the end instead of reaching past the text: every
// byte of it is looked at, none after it.
bool CheckText(std::string_view text, char* to) {
  const char* data = text.data();
  const std::size_t size = text.size();
  if (size >= 8) {
    std::size_t at = 0;
    for (; at + 8 < size; at += 8) {
      const std::uint64_t word = Word(data + at);
      if (HoldsRefused(word)) return false;
      if (to != nullptr) std::memcpy(to + at, &word, 8);
    }
    const std::uint64_t last = Word(data + size - 8);
    if (HoldsRefused(last)) return false;
    if (to != nullptr) std::memcpy(to + size - 8, &last, 8);
    return true;
  }
  if (size >= 4) {
    const std::uint32_t first = HalfWord(data);
    const std::uint32_t last = HalfWord(data + size - 4);
    if (HoldsRefused(std::uint64_t{first} | std::uint64_t{last} << 32)) return false;
    if (to != nullptr) {
      std::memcpy(to, &first, 4);
      std::memcpy(to + size - 4, &last, 4);
    }
    return true;
  }
  if (size == 0) return true;
  if (HoldsRefused(ShortWord(data, size))) return false;
  if (to != nullptr) {
    to[0] = data[0];
    to[size / 2] = data[size / 2];
    to[size - 1] = data[size - 1];
  }
  return true;
}

bool Carriable(std::string_view text) { return CheckText(text, nullptr); }

// Room a data line is built in: the longest line and its line feed.
constexpr std::size_t kRecordRoom = kWorkFileLineLimit + 1;
static_assert(kRecordRoom <= LineFile::kOutputRoom, "a data line is built in the file's output buffer");

// Builds the data line of the values at 'out' (kRecordRoom bytes); 'length'
// tells how much was built, the whole line unless refused.
RowRefusal BuildRecordText(const std::vector<ValueView>& values, char* out, std::size_t& length) {
  // Read once: a store of a character could otherwise be taken to change them.
  const std::size_t n = values.size();
  const ValueView* const views = values.data();
  char* at = std::to_chars(out, out + 24, static_cast<long long>(n)).ptr;
  *at++ = '~';
  for (std::size_t i = 0; i < n; ++i) {
    const bool isNull = views[i].isNull;
    const std::string_view text = isNull ? std::string_view() : views[i].text;
    // A value longer than the limit is not copied at all: the check comes first.
    if (static_cast<std::size_t>(at - out) + text.size() + 3 > kWorkFileLineLimit) {
      length = static_cast<std::size_t>(at - out);
      return {Carriable(text) ? RowRefusal::kLineTooLong : RowRefusal::kUncarriableCharacter, i};
    }
    if (!CheckText(text, at)) {
      length = static_cast<std::size_t>(at - out);
      return {RowRefusal::kUncarriableCharacter, i};
    }
    at += text.size();
    at[0] = '~';
    at[1] = isNull ? '1' : '0';
    at[2] = '~';
    at += 3;
  }
  length = static_cast<std::size_t>(at - out);
  return {};
}

void AppendNumber(std::string& line, long long number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  line.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendField(std::string& line, std::string_view text) {
  line.append(text);
  line.push_back('~');
}

void AppendNumberField(std::string& line, long long number) {
  AppendNumber(line, number);
  line.push_back('~');
}

// The field at the cursor, up to its terminator (or the line end).
std::string_view CurrentFieldView(const LineFile& file) {
  if (file.fieldCursor >= file.lineEnd) return {};
  const std::string_view line(file.lineBuffer.data(), file.lineEnd);
  std::size_t end = line.find('\0', file.fieldCursor);
  if (end == std::string_view::npos) end = file.lineEnd;
  return line.substr(file.fieldCursor, end - file.fieldCursor);
}

// The integer fields convert like the C library's atoi: white space
// skipped, optional sign, digits up to the first other character.
long long IntegerField(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
  long long number = 0;
  constexpr long long kLimit = 1LL << 40;  // far beyond any count, size or code; stops overflow
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    if (number < kLimit) number = number * 10 + (field[at] - '0');
  }
  return negative ? -number : number;
}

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

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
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

bool BuildHeaderLine(const ColumnSet& columns, std::string& line) {
  line.clear();
  AppendNumberField(line, static_cast<long long>(columns.size()));
  for (const ColumnDescriptor& column : columns) {
    if (!Carriable(column.columnName)) return false;
    AppendField(line, column.columnName);
    AppendNumberField(line, column.keyFlag);
    AppendNumberField(line, column.sqlType);
    AppendNumberField(line, column.columnSize);
    AppendNumberField(line, column.decimalDigits);
    AppendNumberField(line, column.nullable);
  }
  return line.size() <= kWorkFileLineLimit;
}

RowRefusal BuildRecordLine(const std::vector<ValueView>& values, std::string& line) {
  line.resize(kRecordRoom);
  std::size_t length = 0;
  const RowRefusal refusal = BuildRecordText(values, line.data(), length);
  line.resize(length);
  return refusal;
}

RowRefusal BuildRecordLine(const ColumnSet& columns, std::string& line) {
  std::vector<ValueView> values(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) values[i] = {columns[i].value, columns[i].nullFlag == 1};
  return BuildRecordLine(values, line);
}

bool WriteHeader(WorkFile& file, const ColumnSet& columns) {
  if (!BuildHeaderLine(columns, file.lineBuffer)) return false;
  file.columnCount = static_cast<int>(columns.size());
  file.lineBuffer.push_back('\n');
  return file.WriteText(file.lineBuffer);
}

bool WriteRecord(LineFile& file, const ColumnSet& columns, RowRefusal& refusal) {
  refusal = BuildRecordLine(columns, file.lineBuffer);
  if (refusal.reason != RowRefusal::kNone) return false;
  file.lineBuffer.push_back('\n');
  return file.WriteText(file.lineBuffer);
}

bool WriteRecord(LineFile& file, const std::vector<ValueView>& values, RowRefusal& refusal) {
  // Built where it is written from: the file's output buffer.
  char* out = file.ReserveOutput(kRecordRoom);
  if (out == nullptr) {
    refusal = {};
    return false;
  }
  std::size_t length = 0;
  refusal = BuildRecordText(values, out, length);
  if (refusal.reason != RowRefusal::kNone) return false;
  out[length] = '\n';
  file.CommitOutput(length + 1);
  return true;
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
  const bool signedNumber = AllDigits(count.substr(count.size() > 1 && count[0] == '-' ? 1 : 0));
  if (!signedNumber || end == std::string_view::npos) return "its first field is no count of values";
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

const ColumnDescriptor* OverlongColumnName(const ColumnSet& columns) {
  for (const ColumnDescriptor& column : columns) {
    if (CharacterCount(column.columnName) > kColumnNameWidth) return &column;
  }
  return nullptr;
}

std::vector<int> MatchColumnsByName(const ColumnSet& workColumns, const ColumnSet& target) {
  std::vector<int> match(target.size(), -1);
  for (std::size_t t = 0; t < target.size(); ++t) {
    for (std::size_t w = 0; w < workColumns.size(); ++w) {
      if (EqualsNoCase(target[t].columnName, workColumns[w].columnName)) {
        match[t] = static_cast<int>(w);
        break;
      }
    }
  }
  return match;
}

bool NothingMatched(const std::vector<int>& match) {
  for (const int source : match) {
    if (source >= 0) return false;
  }
  return true;
}

bool CopyValuesTo(const ColumnSet& workColumns, const std::vector<int>& match, ColumnSet& target,
                  std::string& oversizedColumn) {
  for (std::size_t t = 0; t < target.size(); ++t) {
    ColumnDescriptor& entry = target[t];
    const int source = t < match.size() ? match[t] : -1;
    if (source < 0 || static_cast<std::size_t>(source) >= workColumns.size()) {
      entry.value.clear();
      entry.nullFlag = 1;
      continue;
    }
    const ColumnDescriptor& from = workColumns[static_cast<std::size_t>(source)];
    entry.value = from.value;
    entry.nullFlag = from.nullFlag;
    if (from.nullFlag != 1 && FitParameter(entry, entry.value) != ValueFit::kFits) {
      oversizedColumn = entry.columnName;  // the value stays, for the report
      return false;
    }
  }
  return true;
}

void RenameFactTableKeys(ColumnSet& workColumns, std::size_t limit) {
  const std::size_t n = limit < workColumns.size() ? limit : workColumns.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::string& name = workColumns[i].columnName;
    if (name.size() > 3 && EqualsNoCase(std::string_view(name).substr(0, 3), "DK_")) name[0] = 'p';
  }
}

}  // namespace qex

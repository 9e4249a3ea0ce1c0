// Writing the work file: its header line, and each row as one data line,
// built where it is written and refused whole where the format cannot carry it.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "mover/work_file/work_file.h"

namespace qex {
namespace {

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

}  // namespace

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


}  // namespace qex

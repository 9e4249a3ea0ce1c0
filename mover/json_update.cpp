/*
 * Packs many records into one JSON text and runs a single UPDATE that joins on it. Create refuses
 * tables with binary columns and prepares the statement; Set then appends one record at a time,
 * and Execute closes the array and sends it. Set with row 0 must open each batch, because it alone
 * clears the previous text and flag.
 */
#include "json_update.h"

#include "load_statements.h"
#include "multi_row_statements.h"

namespace qex {
namespace {

constexpr int kSqlBinary = -2;         // SQL_BINARY
constexpr int kSqlVarBinary = -3;      // SQL_VARBINARY
constexpr int kSqlLongVarBinary = -4;  // SQL_LONGVARBINARY

}  // namespace

// Three checks per character: the lead byte gives the length, the continuation bytes add six bits
// each, and the finished code is tested for range. E2 82 AC starts as 2, becomes 0x82, then
// 0x20AC, which is above the three-byte minimum of 0x800.
bool ValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (byte < 0x80) {
      ++i;
      // C0 and C1 fall through to the refusal, as they could only begin overlong forms.
      continue;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2, min = 0x80, code = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3, min = 0x800, code = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4, min = 0x10000, code = byte & 0x07;
    } else {
      return false;
    }
    // Checked before the loop, so that a character cut off at the end is not read past the text.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

void AppendJsonString(std::string& json, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  json += '"';
  std::size_t run = 0;  // start of the characters that go as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    json.append(text, run, i - run);
    run = i + 1;
    if (byte < 0x20) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0x0F];
    } else {
      json += '\\';
      json += static_cast<char>(byte);
    }
  }
  json.append(text, run, std::string::npos);
  json += '"';
}

// The path index is the column's position in 'columns', so Set must be given values in that same
// order.
std::string JsonUpdateText(const std::string& qualifiedName, const ColumnSet& columns) {
  return JoinedUpdateText(qualifiedName, columns, "FROM json_each(?) AS v", [](std::size_t i) {
    return "json_extract(v.value, '$[" + std::to_string(i) + "]')";
  });
}

std::unique_ptr<JsonUpdate> JsonUpdate::Create(DBConnection& connection, const DBStatement& update) {
  // The driver hands a character marker's value over as text for every
  // type but the binary ones, whose text it takes for the bytes themselves.
  for (const ColumnDescriptor& column : update.columns) {
    if (column.sqlType == kSqlBinary || column.sqlType == kSqlVarBinary || column.sqlType == kSqlLongVarBinary) {
      return nullptr;
    }
  }
  auto json = std::make_unique<JsonUpdate>(connection, update);
  if (!json->statement_.Prepare()) return nullptr;
  return json;
}

JsonUpdate::JsonUpdate(DBConnection& connection, const DBStatement& update) : statement_(connection) {
  statement_.qualifiedName = update.qualifiedName;
  statement_.statementText = JsonUpdateText(update.qualifiedName, update.columns);
}

void JsonUpdate::Set(std::size_t row, const ColumnSet& values) {
  if (row == 0) {
    json_.assign(1, '[');
    carriesAll_ = true;
  } else {
    json_ += ',';
  }
  json_ += '[';
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (c > 0) json_ += ',';
    // An unquoted null comes back as SQL NULL, while an empty text stays "". Two records give
    // [["7","a"],["8",null]].
    if (values[c].nullFlag == 1) {
      json_ += "null";
      continue;
    }
    // The text is appended even so; the caller must ask carriesAll() before Execute, which does
    // not look at it.
    if (!ValidUtf8(values[c].value)) carriesAll_ = false;
    AppendJsonString(json_, values[c].value);
  }
  json_ += ']';
}

long long JsonUpdate::Execute() {
  json_ += ']';
  return ChangedRows(statement_, statement_.ExecuteWithTexts({json_}));
}

}  // namespace qex

#include "mover/sqlite/create_table_text.h"

#include <cstddef>

#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

struct Token {
  enum Kind { kWord, kQuotedName, kString, kOther };
  Kind kind;
  std::string text;  // a quoted name without its quotes
};

bool WordCharacter(unsigned char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80 ||
         (!first && ((c >= '0' && c <= '9') || c == '$'));
}

// The text quoted from 'at' up to the closing quote; a doubled closing
// quote stands for itself (not for ']').
std::size_t ReadQuoted(const std::string& text, std::size_t at, char close, std::string& content) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != close) {
      content += text[i];
    } else if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
      content += close;
      ++i;
    } else {
      return i + 1;
    }
  }
  return std::string::npos;  // unterminated
}

// The tokens of the text, or false when it cannot be split into them.
bool Tokens(const std::string& text, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (text.compare(i, 2, "--") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) i = text.size();
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return true;  // a comment may run to the end
      i += 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      Token token{c == '\'' ? Token::kString : Token::kQuotedName, std::string()};
      i = ReadQuoted(text, i, c == '[' ? ']' : static_cast<char>(c), token.text);
      if (i == std::string::npos) return false;
      tokens.push_back(std::move(token));
    } else if (WordCharacter(c, true)) {
      const std::size_t start = i;
      while (i < text.size() && WordCharacter(static_cast<unsigned char>(text[i]), false)) ++i;
      tokens.push_back({Token::kWord, text.substr(start, i - start)});
    } else {
      tokens.push_back({Token::kOther, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return true;
}

bool IsWord(const Token& token, const char* word) {
  return token.kind == Token::kWord && EqualsNoCase(token.text, word);
}
bool IsName(const Token& token) { return token.kind == Token::kWord || token.kind == Token::kQuotedName; }
bool Is(const Token& token, char c) { return token.kind == Token::kOther && token.text[0] == c; }

// The index past the parenthesis that closes the one at 'open'.
std::size_t PastClosing(const std::vector<Token>& tokens, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (Is(tokens[i], '(')) ++depth;
    if (Is(tokens[i], ')') && --depth == 0) return i + 1;
  }
  return tokens.size();
}

// The definition from 'from' to 'to' (a column or a table constraint): its
// CHECK constraints and, for a column, its name and collation.
void ReadDefinition(const std::vector<Token>& tokens, std::size_t from, std::size_t to, CreateTableText& table) {
  const bool constraint = IsWord(tokens[from], "CONSTRAINT") || IsWord(tokens[from], "PRIMARY") ||
                          IsWord(tokens[from], "UNIQUE") || IsWord(tokens[from], "CHECK") ||
                          IsWord(tokens[from], "FOREIGN");
  CreateTableText::Column column;
  if (!constraint) column.name = tokens[from].text;
  for (std::size_t i = from + (constraint ? 0 : 1); i < to; ++i) {
    if (Is(tokens[i], '(')) {
      const std::size_t past = PastClosing(tokens, i);
      if (i > from && IsWord(tokens[i - 1], "CHECK")) {
        std::vector<std::string> names;
        for (std::size_t k = i + 1; k + 1 < past; ++k) {
          if (IsName(tokens[k])) names.push_back(tokens[k].text);
        }
        table.checks.push_back(std::move(names));
      }
      i = past - 1;
    } else if (!constraint && IsWord(tokens[i], "COLLATE") && i + 1 < to && IsName(tokens[i + 1])) {
      column.collation = tokens[i + 1].text;
    }
  }
  if (!constraint) table.columns.push_back(std::move(column));
}

}  // namespace

CreateTableText ReadCreateTableText(const std::string& text) {
  CreateTableText table;
  std::vector<Token> tokens;
  if (!Tokens(text, tokens)) return table;
  for (const Token& token : tokens) {
    if (IsWord(token, "CONFLICT")) table.conflictClauses = true;
    if (IsWord(token, "DEFERRABLE")) table.deferrable = true;
  }
  // CREATE [TEMP|TEMPORARY] TABLE [IF NOT EXISTS] name ( definitions ) [options]
  std::size_t i = 0;
  if (i >= tokens.size() || !IsWord(tokens[i++], "CREATE")) return table;
  if (i < tokens.size() && (IsWord(tokens[i], "TEMP") || IsWord(tokens[i], "TEMPORARY"))) ++i;
  if (i >= tokens.size() || !IsWord(tokens[i++], "TABLE")) return table;
  while (i < tokens.size() && !Is(tokens[i], '(')) {
    if (IsWord(tokens[i], "AS")) return table;  // CREATE TABLE ... AS SELECT
    ++i;
  }
  if (i >= tokens.size()) return table;
  const std::size_t end = PastClosing(tokens, i) - 1;
  if (end >= tokens.size() || !Is(tokens[end], ')')) return table;
  std::size_t from = i + 1;
  for (std::size_t k = from; k <= end; ++k) {
    if (Is(tokens[k], '(')) {
      k = PastClosing(tokens, k) - 1;
      continue;
    }
    if (!Is(tokens[k], ',') && k != end) continue;
    if (k == from || !IsName(tokens[from])) return table;  // an empty or unreadable definition
    ReadDefinition(tokens, from, k, table);
    from = k + 1;
  }
  table.read = true;
  return table;
}

}  // namespace qex

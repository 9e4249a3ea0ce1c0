/*
 * Reads a table through COPY and turns each line of its text format into the values the ODBC
 * driver would give. Prepare opens the session, resolves the table's name and picks one form per
 * column; Start begins the COPY, and Next decodes one line at a time by those forms. A column type
 * or a value outside the known forms is reported rather than passed on. The forms chosen in
 * Prepare steer every later line, so the calls must come in that order.
 */
#include "mover/postgres/copy_unload.h"

#include <cstring>

#include "framework/text/compare_no_case.h"
#include "framework/text/whole_number.h"
#include "framework/odbc/connection_attributes.h"
#include "mover/postgres/copy_load.h"

namespace qex {
namespace {

// PostgreSQL's type oids (pg_type.dat), and the SQL types psqlODBC describes them with.
struct ProvenType {
  unsigned oid;
  std::vector<int> sqlTypes;
  CopyValueForm form;
};

// A column has to match both the oid and one of the SQL types listed beside it: oid 25 described
// as 12 is accepted, described as 4 it is not.
const std::vector<ProvenType>& ProvenTypes() {
  static const std::vector<ProvenType> types = {
      {21, {5}, CopyValueForm::kAsIs},         // int2: SQL_SMALLINT
      {23, {4}, CopyValueForm::kAsIs},         // int4: SQL_INTEGER
      {20, {-5}, CopyValueForm::kAsIs},        // int8: SQL_BIGINT
      {1700, {2}, CopyValueForm::kAsIs},       // numeric: SQL_NUMERIC
      {700, {7}, CopyValueForm::kAsIs},        // float4: SQL_REAL
      {701, {6, 8}, CopyValueForm::kAsIs},     // float8: SQL_FLOAT, SQL_DOUBLE
      {1043, {12, -1}, CopyValueForm::kAsIs},  // varchar: SQL_VARCHAR, SQL_LONGVARCHAR
      {25, {12, -1}, CopyValueForm::kAsIs},    // text
      {1042, {1}, CopyValueForm::kAsIs},       // bpchar: SQL_CHAR
      {1082, {91}, CopyValueForm::kDate},      // date: SQL_TYPE_DATE
      {1114, {93}, CopyValueForm::kTimestamp},  // timestamp: SQL_TYPE_TIMESTAMP
      {1184, {93}, CopyValueForm::kTimestampWithZone},
      {16, {12, -7}, CopyValueForm::kBool},    // bool: as characters (BoolsAsChar) or SQL_BIT
  };
  return types;
}

bool Digits(std::string_view text, std::size_t from, std::size_t count) { return AllDigits(text, from, from + count); }

// "YYYY-MM-DD", a year of four digits and no era.
bool IsoDate(std::string_view text) {
  return text.size() >= 10 && Digits(text, 0, 4) && text[4] == '-' && Digits(text, 5, 2) && text[7] == '-' &&
         Digits(text, 8, 2);
}

// The length of "YYYY-MM-DD HH:MM:SS[.f...]" at the start of the text, 0 when it is not there.
std::size_t IsoTimestampLength(std::string_view text) {
  // The length is tested before the fixed positions are read, so a short text gives 0 instead of
  // reading past its end.
  if (!IsoDate(text) || text.size() < 19 || text[10] != ' ' || !Digits(text, 11, 2) || text[13] != ':' ||
      !Digits(text, 14, 2) || text[16] != ':' || !Digits(text, 17, 2)) {
    return 0;
  }
  std::size_t end = 19;
  if (end < text.size() && text[end] == '.') {
    std::size_t digits = 0;
    while (end + 1 + digits < text.size() && Digits(text, end + 1 + digits, 1)) ++digits;
    // PostgreSQL keeps microseconds, so a fraction has one to six digits; a point without digits
    // is refused too.
    if (digits == 0 || digits > 6) return 0;
    end += 1 + digits;
  }
  return end;
}

// "+HH", "-HH:MM", "+HH:MM:SS": a zone as PostgreSQL writes it.
bool IsoZone(std::string_view zone) {
  if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2)) return false;
  // Each round takes a colon and two digits: "+05:30" needs one round, "+05:30:15" two. A third
  // round would start at 9 and is refused.
  for (std::size_t at = 3; at < zone.size(); at += 3) {
    if (zone[at] != ':' || !Digits(zone, at + 1, 2) || at > 6) return false;
  }
  return zone.size() == 3 || zone.size() == 6 || zone.size() == 9;
}

// Narrows or replaces the view in place and never copies the text; false means the value is not in
// the column's form.
bool Converted(std::string_view& text, CopyValueForm form) {
  switch (form) {
    case CopyValueForm::kAsIs:
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      return true;
    case CopyValueForm::kBool:
      if (text != "t" && text != "f") return false;
      text = text == "t" ? "1" : "0";
      return true;
    case CopyValueForm::kDate:
      return text.size() == 10 && IsoDate(text);
    case CopyValueForm::kTimestamp:
      // The timestamp must fill the whole text: "2024-05-01 12:30:00.5" has length 21 and matches,
      // while a trailing " BC" leaves three characters over and fails.
      return IsoTimestampLength(text) == text.size();
    case CopyValueForm::kTimestampWithZone: {
      // For "2024-05-01 12:30:00+02" the length is 19, the rest "+02" is checked as a zone, and
      // only the first 19 characters are kept.
      const std::size_t length = IsoTimestampLength(text);
      if (length == 0 || !IsoZone(text.substr(length))) return false;
      text = text.substr(0, length);
      return true;
    }
  }
  return false;
}

// A character without a special meaning stands for itself, which is also how a doubled backslash
// becomes a single one.
char Unescaped(char c) {
  switch (c) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return c;
  }
}

}  // namespace

bool CopyValueForms(const std::vector<unsigned>& oids, const ColumnSet& described,
                    const std::string& completedOdbcString, std::vector<CopyValueForm>& forms, std::string& why) {
  forms.clear();
  if (oids.size() != described.size()) {
    why = "the COPY result's columns are not those of the select";
    return false;
  }
  const std::vector<ConnectionAttribute> attributes = ParseConnectionAttributes(completedOdbcString);
  const ConnectionAttribute* trueForm = LastAttribute(attributes, {"TrueIsMinus1"});
  // A missing setting counts as off, and any value other than "0" as on; when on, a bool column is
  // refused because its true would not be "1".
  const bool trueIsMinusOne = trueForm != nullptr && trueForm->value != "0";
  for (std::size_t c = 0; c < oids.size(); ++c) {
    const ProvenType* proven = nullptr;
    for (const ProvenType& type : ProvenTypes()) {
      if (type.oid != oids[c]) continue;
      for (const int sqlType : type.sqlTypes) {
        if (sqlType == described[c].sqlType) proven = &type;
      }
    }
    if (proven == nullptr || (proven->form == CopyValueForm::kBool && trueIsMinusOne)) {
      why = "column " + described[c].columnName + " is of a type whose text COPY is not proven to give alike";
      // Leaves no partial list behind, so forms holds either one entry per column or nothing.
      forms.clear();
      return false;
    }
    forms.push_back(proven->form);
  }
  return true;
}

bool ReadCopyLine(std::string_view line, const std::vector<CopyValueForm>& forms, std::string& storage,
                  std::vector<ValueView>& values, std::size_t& column) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // One pass: a field without escapes is viewed where it lies in the line;
  // one with escapes is decoded into 'storage', which holds the whole line
  // (no decoded text is longer than its field), so no view moves.
  column = 0;
  if (forms.empty()) return false;
  storage.clear();
  // Reserving up front is what keeps earlier views valid: if storage grew while a later field was
  // decoded, they would point at freed memory.
  storage.reserve(line.size());
  values.resize(forms.size());
  const char* const data = line.data();
  const std::size_t size = line.size();
  std::size_t at = 0;
  // The loop counts with the caller's column, so an early return leaves it at the field that
  // failed.
  for (column = 0; column < forms.size(); ++column) {
    const void* tab = std::memchr(data + at, '\t', size - at);
    const std::size_t end = tab == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(tab) - data);
    // Every field but the last ends in a tab; the last ends the line.
    if ((tab == nullptr) != (column + 1 == forms.size())) return false;
    std::string_view text(data + at, end - at);
    ValueView& value = values[column];
    // Tested before decoding, because a real text of backslash and N arrives with its backslash
    // doubled and would look like NULL afterwards.
    value.isNull = text == "\\N";
    if (value.isNull) {
      value.text = std::string_view();
    } else {
      if (std::memchr(text.data(), '\\', text.size()) != nullptr) {
        const std::size_t from = storage.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] != '\\') {
            storage += text[i];
            continue;
          }
          // COPY writes no octal or hexadecimal escape: one would be no form proven.
          if (i + 1 >= text.size() || (text[i + 1] >= '0' && text[i + 1] <= '7') || text[i + 1] == 'x') return false;
          storage += Unescaped(text[++i]);
        }
        text = std::string_view(storage.data() + from, storage.size() - from);
      }
      // The form is checked on the decoded text, not on the escaped one.
      if (!Converted(text, forms[column])) return false;
      value.text = text;
    }
    // Steps over the tab. After the last field this lies past the end of the line, but the loop
    // stops before it is used.
    at = end + 1;
  }
  return true;
}

bool CopyUnload::Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described,
                         int queryTimeout, std::string& why) {
  if (!session_.Open(source.completedConnectionString(), source, queryTimeout, why)) return false;
  // The name is resolved through the ODBC session and comes back schema-qualified, so the libpq
  // session reads the same table whatever its own search path is.
  const std::string table = ResolvedTableName(source, qualifiedName);
  if (table.empty()) {
    why = "the input table is not one the libpq session sees";
    return false;
  }
  query_ = "SELECT * FROM " + table;
  std::vector<unsigned> oids;
  // Fetches the type oids of the select without starting the COPY, so an unsuitable column is
  // found before any row is sent.
  if (!session_.ResultTypes(query_, oids)) {
    why = "its select: " + session_.failure();
    return false;
  }
  return CopyValueForms(oids, described, source.completedConnectionString(), forms_, why);
}

bool CopyUnload::Start(std::string& why) {
  if (session_.StartCopyOut("COPY (" + query_ + ") TO STDOUT")) return true;
  why = "COPY: " + session_.failure();
  return false;
}

// Decoded values lie in storage_, which the next call overwrites, so the caller has to use them
// before asking for another row. On kUnproven, column names the field that did not fit.
BulkUnload::Row CopyUnload::Next(std::vector<ValueView>& values, std::size_t& column) {
  std::string_view line;
  const int read = session_.NextCopyLine(line);
  if (read < 0) return Row::kFailed;
  if (read == 0) return Row::kEnd;
  column = 0;
  return ReadCopyLine(line, forms_, storage_, values, column) ? Row::kRow : Row::kUnproven;
}

}  // namespace qex

/*
 * Sends a batch of records as one multi-row insert that updates on a key clash, and works out how
 * many rows were inserted and how many updated. Create checks the table's keys and column types
 * and prepares the statements, or returns null where they do not fit. A record is tested by
 * Carries and bound to the next row by Add; Execute then sends the pending rows and empties the
 * batch. The counts rest on a session variable that the statement raises per updated row: Execute
 * zeroes it when its value is unknown, and Count takes the difference from the last reading.
 */
#include "mover/mariadb/duplicate_key_upsert.h"

#include <algorithm>

#include "framework/odbc/diagnostic_slots.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/whole_number.h"
#include "mover/grouped/bulk_insert.h"
#include "mover/grouped/upsert_parts.h"
#include "mover/table/key_rules.h"
#include "mover/table/load_statements.h"
#include "mover/mariadb/mariadb_catalog.h"

namespace qex {
namespace {

constexpr std::size_t kIntegerKeyDigits = 15;  // exact as a double

bool IsIntegerType(const std::string& type) {
  return type == "tinyint" || type == "smallint" || type == "mediumint" || type == "int" || type == "bigint";
}

// The result points into 'columns' and is valid only as long as that vector is unchanged.
const MariaDbColumn* Named(const std::vector<MariaDbColumn>& columns, const std::string& name) {
  for (const MariaDbColumn& column : columns) {
    if (EqualsNoCase(column.name, name)) return &column;
  }
  return nullptr;
}

// Whether the column may store the key cut: only a value of more bytes
// than the column has characters, ending in a blank, can lose blanks past
// the length; any other excess is refused, by the upsert as by the insert.
bool MayBeCut(const std::string& key, long long length) {
  return key.size() > static_cast<std::size_t>(length) && key.back() == ' ';
}

// Takes copies, since both lists are folded to lower case (ASCII letters only) and sorted: the
// order of the columns in an index does not matter here.
bool SameNames(std::vector<std::string> a, std::vector<std::string> b) {
  const auto lower = [](std::vector<std::string>& names) {
    for (std::string& name : names) {
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    std::sort(names.begin(), names.end());
  };
  lower(a);
  lower(b);
  return a == b;
}

}  // namespace

std::string DuplicateKeyUpsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows) {
  std::string assignments;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag == 1 && assignments.empty()) {
      const std::string& key = StatementName(column);
      assignments = key + " = IF((@qex_updates := @qex_updates + 1) > 0, " + key + ", " + key + ")";
    }
  }
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) assignments += " , " + StatementName(column) + " = VALUES(" + StatementName(column) + ")";
  }
  return MultiRowInsertText(qualifiedName, columns, rows) + "ON DUPLICATE KEY UPDATE " + assignments;
}

std::unique_ptr<DuplicateKeyUpsert> DuplicateKeyUpsert::Create(DBConnection& connection, const DBStatement& insert,
                                                               std::size_t valueBytes) {
  const ColumnSet& columns = insert.columns;
  if (valueBytes == 0 || KeysOnly(columns)) return nullptr;
  const MariaDbTable table = FindMariaDbTable(connection, insert);
  const TableKeys keys = MariaDbTableKeys(connection, table);
  if (!KeysAreThePrimaryKey(keys, columns)) return nullptr;
  for (const std::vector<std::string>& index : keys.uniqueIndexes) {
    // A further unique index over the same columns is accepted, as it names no column by which
    // another row could clash.
    if (!SameNames(index, keys.primaryKey)) return nullptr;
  }
  const std::vector<MariaDbColumn> types = MariaDbColumns(connection, table);
  std::vector<KeyForm> keyForms;
  for (const ColumnDescriptor& column : columns) {
    const MariaDbColumn* type = Named(types, column.columnName);
    if (type == nullptr) return nullptr;
    const bool integer = IsIntegerType(type->dataType);
    const bool text =
        type->dataType == "varchar" || (type->dataType == "char" && type->collation.find("nopad") == std::string::npos);
    const bool key = column.keyFlag == 1;
    // A negative length would read as "no character key" in Carries and skip its check for a cut,
    // so such a key is refused here.
    if (key && !integer && (!text || type->length < 0)) return nullptr;
    // One entry per column, in column order, because Carries looks them up by position. A
    // varchar(20) key gives {false, 20}, an int key {true, -1}, a column outside the key {false,
    // -1}.
    keyForms.push_back({key && integer, key && text ? type->length : -1});
  }
  auto upsert = std::make_unique<DuplicateKeyUpsert>(connection, insert, std::move(keyForms), valueBytes);
  // Preparing the full-size statement and the counter's query now lets a refusal show before any
  // record is added; the diagnostics it left on the connection are cleared, as null is the whole
  // answer.
  if (upsert->statements_.Filled(upsert->statements_.rowsPerStatement()) == nullptr || !upsert->counter_.Prepare()) {
    ClearDiagnostics(connection.diagnostics);
    return nullptr;
  }
  return upsert;
}

DuplicateKeyUpsert::DuplicateKeyUpsert(DBConnection& connection, const DBStatement& insert,
                                       std::vector<KeyForm> keyForms, std::size_t valueBytes)
    : connection_(connection),
      statements_(connection, insert.qualifiedName, insert.columns, DuplicateKeyUpsertText),
      counter_(connection),
      keyForms_(std::move(keyForms)),
      valueBytes_(valueBytes) {
  counter_.statementText = "SELECT @qex_updates";
}

bool DuplicateKeyUpsert::Carries(const ColumnSet& values) const {
  std::size_t bytes = 0;
  for (std::size_t c = 0; c < values.size(); ++c) {
    bytes += values[c].value.size();
    if (c >= keyForms_.size() || values[c].nullFlag == 1) continue;
    const std::string& value = values[c].value;
    if (keyForms_[c].textLength >= 0 && MayBeCut(value, keyForms_[c].textLength)) return false;
    if (!keyForms_[c].integer) continue;
    // The sign is not a digit: "-123456789012345" has 16 characters but 15 digits, and passes.
    const std::size_t digits = value.size() - (!value.empty() && value[0] == '-' ? 1 : 0);
    if (!IsPlainInteger(value) || digits > kIntegerKeyDigits) return false;
  }
  // Half the limit for one record fits with Full, which reports at the other half: with a limit of
  // 1000, 499 pending bytes plus a record of 500 make 999. This holds as long as the caller asks
  // Full before each Add.
  return bytes <= valueBytes_ / 2;
}

bool DuplicateKeyUpsert::Add(const ColumnSet& values) {
  // On failure the counts stay as they were, so the next Add uses the same row again.
  if (!statements_.Set(pendingRows_, values)) return false;
  for (const ColumnDescriptor& value : values) pendingBytes_ += value.value.size();
  ++pendingRows_;
  return true;
}

void DuplicateKeyUpsert::Discard() {
  pendingRows_ = 0;
  pendingBytes_ = 0;
}

// Gives the updates since the last successful reading: with 7 counted before and 10 read now, 3.
// An empty text counts as no reading, and leaves counted_ alone.
bool DuplicateKeyUpsert::Count(long long& updates) {
  std::vector<std::string> row;
  const bool read = counter_.ExecuteWithTextsForRow({}, row) && row.size() == 1 && !row[0].empty();
  counter_.ClearDiagnostics();
  if (!read) return false;
  const long long now = LeadingNumber(row[0]);
  updates = now - counted_;
  counted_ = now;
  return true;
}

bool DuplicateKeyUpsert::Execute(std::size_t& inserted, std::size_t& updated) {
  if (pendingRows_ == 0) return true;
  const long long rows = static_cast<long long>(pendingRows_);
  // The batch is emptied before it is sent, so it is empty after a failure too; 'rows' keeps the
  // number needed below.
  Discard();
  if (!counterKnown_) {
    // A user variable never set is NULL, and NULL + 1 stays NULL, so it must start from a number.
    if (!connection_.ExecuteDirect("SET @qex_updates = 0")) {
      ClearDiagnostics(connection_.diagnostics);
      return false;
    }
    counted_ = 0;
    counterKnown_ = true;
  }
  DBStatement* statement = statements_.Filled(static_cast<std::size_t>(rows));
  const bool executed = statement != nullptr && statement->ExecutePrepared();
  const long long affected = executed ? statement->RowCount() : -1;
  if (statement != nullptr) {
    statement->ClearDiagnostics();
    statement->oversizedColumn.clear();
  }
  long long updates = -1;
  // A statement that failed may have counted some of its rows.
  counterKnown_ = executed && Count(updates);
  if (!counterKnown_ || updates < 0 || updates > rows) return false;
  // Each update that changed its row counts once more than the others.
  const long long changed = affected - rows;
  // Five rows with two updates, one of them changing its row, affect 3 + 2 + 1 = 6 rows: 'changed'
  // is 1, within the 2 updates. A result outside 0 to 'updates' means the two counts disagree, and
  // neither total is touched.
  if (changed < 0 || changed > updates) return false;
  inserted += static_cast<std::size_t>(rows - updates);
  updated += static_cast<std::size_t>(updates);
  return true;
}

}  // namespace qex

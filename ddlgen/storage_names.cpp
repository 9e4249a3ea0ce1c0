/*
 * Collects the storage names a query reports and empties those of a table row that are not among
 * them. Names from the row are folded to small letters before the lookup, while names from the
 * query are kept as given. An emptied name makes the table script leave out that storage line.
 */
#include "ddlgen/storage_names.h"

#include "framework/odbc/db_statement.h"

namespace qex {
namespace {

bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = (c >= '0' && c <= '9') || c == '$';
    if (!letter && (i == 0 || !digit)) return false;
  }
  return true;
}

std::string FoldedName(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

void KeepKnown(std::string& storage, const StorageNames& names) {
  // A reported name containing a capital letter never matches, because the name looked up has none
  // left.
  if (!IsPlainName(storage) || names.count(FoldedName(storage)) == 0) storage.clear();
}

}  // namespace

StorageNames ReadStorageNames(DBConnection& connection, const char* query) {
  StorageNames names;
  DBStatement statement(connection);
  if (!statement.OpenQuery(query)) return names;
  do {
    if (!statement.columns.empty()) names.insert(statement.columns[0].value);
  } while (statement.FetchNext());
  // Part of the list would give some tables their clause and not others.
  if (!statement.endOfData) names.clear();
  return names;
}

// The table is taken by value, so the caller's row keeps its original storage names.
DdlTable WithKnownStorage(DdlTable table, const StorageNames& names) {
  KeepKnown(table.table_storage, names);
  KeepKnown(table.index_storage, names);
  return table;
}

}  // namespace qex

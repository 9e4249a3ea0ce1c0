// The output table's definition on PostgreSQL, from pg_catalog. The table
// is found by its qualified name exactly as the load's statements name it
// (to_regclass reads a name as the parser does, search path included).
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/odbc/catalog_query.h"
#include "framework/text/compare_no_case.h"
#include "mover/table/table_definition.h"

namespace qex {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct Attribute {
  std::string collation;
  bool key = false;
};

bool Read(DBConnection& connection, const DBStatement& named, TableDefinition& definition) {
  std::vector<TextRow> rows;
  if (!QueryTexts(connection,
                  "SELECT c.oid::text, c.relkind::text, c.relhassubclass::int, c.relrowsecurity::int, "
                  "c.relhasrules::int FROM pg_catalog.pg_class AS c WHERE c.oid = pg_catalog.to_regclass(?)",
                  {named.qualifiedName}, rows) ||
      rows.size() != 1) {
    return false;
  }
  const std::string oid = rows[0][0];
  definition.ordinaryTable = rows[0][1] == "r" && rows[0][2] == "0" && rows[0][3] == "0" && rows[0][4] == "0";
  definition.journalled = true;  // every change is part of its transaction
  definition.conflictClauses = false;

  if (!QueryTexts(connection,
                  "SELECT count(*) FROM pg_catalog.pg_trigger WHERE tgrelid = CAST(? AS oid) AND NOT tgisinternal",
                  {oid}, rows) ||
      rows.size() != 1) {
    return false;
  }
  definition.triggers = rows[0][0] != "0";

  // The columns: which are keys, their collations, domains and generation.
  if (!QueryTexts(connection,
                  "SELECT a.attnum::text, a.attname, a.attcollation::text, t.typtype::text, a.attgenerated::text "
                  "FROM pg_catalog.pg_attribute AS a JOIN pg_catalog.pg_type AS t ON t.oid = a.atttypid "
                  "WHERE a.attrelid = CAST(? AS oid) AND a.attnum > 0 AND NOT a.attisdropped",
                  {oid}, rows)) {
    return false;
  }
  std::map<std::string, Attribute> attributes;  // by number
  for (const TextRow& row : rows) {
    Attribute& attribute = attributes[row[0]];
    attribute.collation = row[2];
    attribute.key = std::any_of(named.columns.begin(), named.columns.end(), [&row](const ColumnDescriptor& column) {
      return column.keyFlag == 1 && EqualsNoCase(column.columnName, row[1]);
    });
    if (attribute.key && row[3] == "d") definition.keyChecks = true;  // a domain may check its values
    if (!row[4].empty()) definition.generatedColumns = true;
  }

  // Its constraints, and the foreign keys of other tables that name it.
  if (!QueryTexts(connection,
                  "SELECT contype::text, condeferrable::int, (conrelid = confrelid)::int, "
                  "(conrelid = CAST(? AS oid))::int, coalesce(array_to_string(conkey, ' '), '') "
                  "FROM pg_catalog.pg_constraint WHERE conrelid = CAST(? AS oid) OR confrelid = CAST(? AS oid)",
                  {oid, oid, oid}, rows)) {
    return false;
  }
  definition.plainUniqueness = true;
  for (const TextRow& row : rows) {
    const bool own = row[3] == "1";
    if (row[1] != "0") definition.deferrable = true;
    if (row[0] == "f" && row[2] == "1") definition.selfReference = true;
    if (row[0] == "x" && own) definition.plainUniqueness = false;
    if (row[0] == "c" && own) {
      for (const std::string& number : Words(row[4])) {
        if (attributes[number].key) definition.keyChecks = true;
      }
    }
  }

  // Unique indexes: whole, over columns, with the columns' collations and
  // the default operator classes, whose equality is the columns' own.
  if (!QueryTexts(connection,
                  "SELECT i.indkey::text, i.indcollation::text, "
                  "(i.indexprs IS NULL AND i.indpred IS NULL)::int, "
                  "(SELECT bool_and(o.opcdefault) FROM pg_catalog.pg_opclass AS o "
                  "WHERE o.oid = ANY (i.indclass))::int "
                  "FROM pg_catalog.pg_index AS i WHERE i.indrelid = CAST(? AS oid) AND i.indisunique",
                  {oid}, rows)) {
    return false;
  }
  for (const TextRow& row : rows) {
    const std::vector<std::string> keys = Words(row[0]);
    const std::vector<std::string> collations = Words(row[1]);
    if (row[2] != "1" || row[3] != "1" || keys.size() != collations.size()) definition.plainUniqueness = false;
    for (std::size_t k = 0; k < keys.size() && k < collations.size(); ++k) {
      const auto attribute = attributes.find(keys[k]);
      if (attribute == attributes.end() || attribute->second.collation != collations[k]) {
        definition.plainUniqueness = false;
      }
    }
  }
  return true;
}

}  // namespace

TableDefinition ReadPostgresDefinition(DBConnection& connection, const DBStatement& named) {
  TableDefinition definition;
  definition.known = Read(connection, named, definition);
  return definition;
}

}  // namespace qex

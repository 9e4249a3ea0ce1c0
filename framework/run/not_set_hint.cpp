/*
 * Turns a table name with unset parts into advice on which parameters to set. It collects the
 * missing parts that the name's form uses, joins them into a phrase and, if the table itself is
 * named, adds the database kinds whose shorter names would do.
 */
#include "framework/run/not_set_hint.h"

#include <string>
#include <vector>

#include "framework/run/message_catalogue.h"
#include "framework/run/run_parameters.h"

namespace qex {

std::optional<MessageLine> NotSetHint(const TableName& name, TableSide side) {
  const bool input = side == TableSide::kInput;
  const std::string prefix = input ? "In" : "Out";
  const std::string kind = input ? "SourceDatabase=" : "TargetDatabase=";
  const bool catalogMissing = name.NamesCatalog() && name.catalog == kNotSet;
  const bool schemaMissing = name.NamesSchema() && name.schema == kNotSet;
  const bool tableMissing = name.table == kNotSet;
  // Past this point 'missing' has at least one entry, which missing[0] below relies on.
  if (!catalogMissing && !schemaMissing && !tableMissing) return std::nullopt;
  std::vector<std::string> missing;
  if (catalogMissing) missing.push_back(prefix + "CatalogName");
  if (schemaMissing) missing.push_back(prefix + "SchemaName");
  if (tableMissing) missing.push_back(prefix + "TableName");
  std::string advice = "set " + missing[0];
  // Three missing parts read "set A, B and C", two read "set A and B".
  for (std::size_t i = 1; i < missing.size(); ++i) advice += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
  // The forms without the missing parts name the table too (a table that
  // is not named has no form that does without it).
  if (!tableMissing) {
    std::string forms;
    // The schema.table form helps only when the catalog alone is missing; without a schema, just
    // the table-alone form is left.
    if (catalogMissing && !schemaMissing) forms = kind + "ORACLE9 (schema.table) or ";
    advice += ", or " + forms + kind + "MSACCESS (the table alone)";
  }
  return Message(msg::QEXS0302, name.Qualified() + ": " + advice + "***");
}

}  // namespace qex

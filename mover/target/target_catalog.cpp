/*
 * Turns a one-column catalog query into one text per table column, and such texts into flags per
 * column. An empty list stands for no answer and leaves the caller's fallback flags as they were.
 */
#include "mover/target/target_catalog.h"

#include "framework/odbc/db_statement.h"

namespace qex {

std::vector<std::string> CatalogColumnTexts(DBConnection& connection, const std::string& query,
                                            const std::vector<std::string>& names, std::size_t columns) {
  DBStatement catalog(connection);
  catalog.blockFetch = false;
  std::vector<std::string> texts;
  if (!catalog.OpenQuery(query, names)) return texts;
  while (!catalog.columns.empty()) {
    texts.push_back(catalog.columns[0].nullFlag == 1 ? std::string() : catalog.columns[0].value);
    if (!catalog.FetchNext()) break;
  }
  // A failed fetch also ends the loop, but without endOfData: a partial list is dropped.
  if (!catalog.endOfData || texts.size() != columns) texts.clear();
  return texts;
}

std::vector<bool> FromCatalog(const std::vector<std::string>& declared, std::vector<bool> otherwise) {
  for (std::size_t i = 0; i < declared.size() && i < otherwise.size(); ++i) otherwise[i] = declared[i] == "nominal";
  return otherwise;
}

}  // namespace qex

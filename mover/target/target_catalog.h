// What the implementations of TargetDatabase share to ask a data source's catalog.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qex {

class DBConnection;

// One text per column of a table, from a catalog query of one column with
// the names bound to its markers; empty when the query fails or answers for
// another number of columns than 'columns'.
std::vector<std::string> CatalogColumnTexts(DBConnection& connection, const std::string& query,
                                            const std::vector<std::string>& names, std::size_t columns);

// The nominal sizes as a catalog's texts ("nominal", "declared") tell them,
// where it answered; 'otherwise' where it did not.
std::vector<bool> FromCatalog(const std::vector<std::string>& declared, std::vector<bool> otherwise);

}  // namespace qex

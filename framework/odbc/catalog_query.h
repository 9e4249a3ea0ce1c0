// Queries of a data source's own catalog (its system tables and pragmas),
// with every value that names something bound as a parameter, never
// written into the statement's text.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"

namespace qex {

using TextRow = std::vector<std::string>;

// Runs 'text' with each of 'parameters' bound as text to the marker of its
// position and reads every row, each value as text (NULL as the empty
// text). False when the query fails or a value cannot be read.
bool QueryTexts(DBConnection& connection, const std::string& text, const std::vector<std::string>& parameters,
                std::vector<TextRow>& rows);

}  // namespace qex

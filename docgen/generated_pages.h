// The tables of the documentation that are written from the code's own
// tables, so that the pages cannot drift from what the programs do: each
// stands in its page between two marker lines and is replaced whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qex {

struct GeneratedTable {
  const char* page;  // below docs/
  const char* name;  // in the markers
  std::string (*text)();
};

// Every generated table, with its page.
const std::vector<GeneratedTable>& GeneratedTables();

// Every message: number, severity, text and what to do, by number.
std::string MessagesTable();
// Every parameter: who reads it, default, values, width and meaning.
std::string ParametersTable();

// The marker lines around a table.
std::string BeginMarker(std::string_view name);
std::string EndMarker(std::string_view name);
// 'page' with the lines between the table's markers replaced by 'table';
// false (and 'page' unchanged) when the page lacks the markers.
bool ReplaceTable(std::string& page, std::string_view name, const std::string& table);

// The command that rewrites the tables, for a build directory.
std::string RegenerateCommand(std::string_view buildDir);

}  // namespace qex

// Matching the work file's columns to an output table's by name, and the
// values of a record carried over by that match.
#include "framework/text/compare_no_case.h"
#include "mover/work_file/work_file.h"

namespace qex {

// The pointer leads into 'columns' and holds only as long as that set is unchanged. A name of
// exactly kColumnNameWidth passes.
const ColumnDescriptor* OverlongColumnName(const ColumnSet& columns) {
  for (const ColumnDescriptor& column : columns) {
    if (CharacterCount(column.columnName) > kColumnNameWidth) return &column;
  }
  return nullptr;
}

std::vector<int> MatchColumnsByName(const ColumnSet& workColumns, const ColumnSet& target) {
  std::vector<std::string> names;
  for (const ColumnDescriptor& column : workColumns) names.push_back(column.columnName);
  return MatchColumnsByName(names, target);
}

// The result is indexed by target column and holds the work column's position, or -1 where no name
// matches: work names {ID, Name} against target {name, extra, id} give {1, -1, 0}.
std::vector<int> MatchColumnsByName(const std::vector<std::string>& workNames, const ColumnSet& target) {
  std::vector<int> match(target.size(), -1);
  for (std::size_t t = 0; t < target.size(); ++t) {
    for (std::size_t w = 0; w < workNames.size(); ++w) {
      if (EqualsNoCase(target[t].columnName, workNames[w])) {
        match[t] = static_cast<int>(w);
        // The first of several work names that differ only in case wins; the later ones stay
        // unmatched.
        break;
      }
    }
  }
  return match;
}

// The match read from the other side: work columns {ID, Name, Note} with match {1, -1, 0} leave
// "Note", in quotes. Empty when every work column is used.
std::string UnmatchedColumnNames(const ColumnSet& workColumns, const std::vector<int>& match) {
  std::vector<bool> matched(workColumns.size(), false);
  for (const int source : match) {
    const std::size_t at = static_cast<std::size_t>(source);
    if (source >= 0 && at < matched.size()) matched[at] = true;
  }
  std::string names;
  for (std::size_t w = 0; w < workColumns.size(); ++w) {
    if (!matched[w]) names += (names.empty() ? "\"" : ", \"") + workColumns[w].columnName + "\"";
  }
  return names;
}

// An empty match counts as nothing matched too.
bool NothingMatched(const std::vector<int>& match) {
  for (const int source : match) {
    if (source >= 0) return false;
  }
  return true;
}

// Fills 'target' in place, so after false the columns past the oversized one still hold what they
// held before the call.
bool CopyValuesTo(const ColumnSet& workColumns, const std::vector<int>& match, ColumnSet& target,
                  std::string& oversizedColumn) {
  for (std::size_t t = 0; t < target.size(); ++t) {
    ColumnDescriptor& entry = target[t];
    const int source = t < match.size() ? match[t] : -1;
    // An unmatched column is set to null on each call, so no value of an earlier record stays in
    // it.
    if (source < 0 || static_cast<std::size_t>(source) >= workColumns.size()) {
      entry.value.clear();
      entry.nullFlag = 1;
      continue;
    }
    const ColumnDescriptor& from = workColumns[static_cast<std::size_t>(source)];
    entry.value = from.value;
    entry.nullFlag = from.nullFlag;
    // A null's text is not measured against the column.
    if (from.nullFlag != 1 && FitParameter(entry, entry.value) != ValueFit::kFits) {
      oversizedColumn = entry.columnName;  // the value stays, for the report
      return false;
    }
  }
  return true;
}

void RenameFactTableKeys(ColumnSet& workColumns, std::size_t limit) {
  const std::size_t n = limit < workColumns.size() ? limit : workColumns.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::string& name = workColumns[i].columnName;
    // Only the first letter changes: "DK_Customer" becomes "pK_Customer". A bare "DK_" is left
    // alone, having nothing after the prefix.
    if (name.size() > 3 && EqualsNoCase(std::string_view(name).substr(0, 3), "DK_")) name[0] = 'p';
  }
}

}  // namespace qex


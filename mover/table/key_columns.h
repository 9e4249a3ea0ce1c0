// The load's key columns: the columns named "PK_..." (any letter case), or,
// where KeyColumns is given, the columns it names or the table's declared
// primary key. The choice is made once, from the output table's own column
// description, and marked on every statement of the load, so that the
// update's and delete's conditions, the clash rules and the grouped paths'
// proofs all follow the same keys.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "mover/table/table_keys.h"

namespace qex {

// The word of KeyColumns that takes the table's declared primary key.
inline constexpr const char* kPrimaryKeyWord = "PrimaryKey";

struct KeyColumnChoice {
  bool given = false;              // false: the PK_ rule
  std::vector<std::string> names;  // as the output table spells them
};

enum class KeyColumnsRefusal {
  kNone,
  kNotAColumn,    // an empty name, or one the table has no column of ('refused' holds it)
  kNoPrimaryKey,  // PrimaryKey, and the catalog names none (or could not say)
};

// The choice that 'text' (KeyColumns as given) makes for a table of these
// columns whose catalog declares 'declaredKeys' (asked for PrimaryKey
// only); kNone when it can be made.
KeyColumnsRefusal ChooseKeyColumns(const ColumnSet& columns, const std::string& text,
                                   const std::function<TableKeys()>& declaredKeys, KeyColumnChoice& choice,
                                   std::string& refused);

// Marks the chosen key columns (and no other) on a statement's columns;
// leaves the PK_ marks where nothing was given.
void MarkKeyColumns(ColumnSet& columns, const KeyColumnChoice& choice);

}  // namespace qex

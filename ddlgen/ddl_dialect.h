// The three fragments of the table script in which the two generators
// differ: storage clauses on a filegroup (QEXU003) or in a tablespace
// (QEXU004), and the end of the script. They belong to the program, never
// to the database kind a run names.
#pragma once

namespace qex {

struct DdlDialect {
  const char* indexStoragePrefix;
  const char* tableStoragePrefix;
  const char* tableScriptEnd;
};

inline constexpr DdlDialect kFilegroupDialect{"       on ", "  on ", " ; "};
inline constexpr DdlDialect kTablespaceDialect{"       using index tablespace ", "  tablespace ", " ;"};

}  // namespace qex

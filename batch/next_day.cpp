// PostgreSQL: date + 1 is the next day. MariaDB (and MySQL): date + 1 is a
// number (2003-05-31 + 1 = 20030532); DATE_ADD gives the next day.
#include "batch/next_day.h"

#include <cstring>

#include "framework/odbc/column_set.h"

namespace qex {

std::string NextDay(const Dbms& dbms, const std::string& value, int sqlType) {
  if (std::strcmp(dbms.name(), "MariaDB") == 0 && IsTemporalType(sqlType)) {
    return "DATE_ADD(" + value + ", INTERVAL 1 DAY)";
  }
  return value + " + 1";
}

}  // namespace qex

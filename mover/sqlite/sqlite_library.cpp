#include "mover/sqlite/sqlite_library.h"

#include "framework/text/shared_library.h"

namespace qex {
namespace {

// The soname the SQLite3 ODBC driver (libsqlite3odbc) links. The driver
// keeps using the library after an unload's connection ends: it stays
// mapped until the process ends (LoadedFunctions).
constexpr const char* kSqliteName = "libsqlite3.so.0";

// Initialised once, by the first caller, while any other waits.
const LoadedFunctions<SqliteFunctions>& Loaded() {
  static const LoadedFunctions<SqliteFunctions> loaded(
      kSqliteName, "libsqlite3", [](SharedLibrary& library, SqliteFunctions& functions, std::string& why) {
        return
#define QEX_SQLITE_BIND(name) library.Bind(functions.name, #name, why) &&
            QEX_SQLITE_FUNCTIONS(QEX_SQLITE_BIND)
#undef QEX_SQLITE_BIND
                true;
      });
  return loaded;
}

}  // namespace

bool LoadSqlite(std::string& why) { return Loaded().Loaded(why); }

const SqliteFunctions& SqliteLibrary() { return Loaded().functions(); }

}  // namespace qex

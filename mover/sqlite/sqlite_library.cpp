#include "mover/sqlite/sqlite_library.h"

#include <dlfcn.h>

#include "framework/text/shared_library.h"

namespace qex {
namespace {

// The soname the SQLite3 ODBC driver (libsqlite3odbc) links.
constexpr const char* kSqliteName = "libsqlite3.so.0";

struct LoadedSqlite {
  LoadedSqlite() {
    // The driver keeps using the library after an unload's connection
    // ends: it stays mapped until the process ends.
    if (!library.Open(kSqliteName, RTLD_NODELETE, why) ||
#define QEX_SQLITE_BIND(name) !library.Bind(functions.name, #name, why) ||
        QEX_SQLITE_FUNCTIONS(QEX_SQLITE_BIND)
#undef QEX_SQLITE_BIND
        false) {
      why = "libsqlite3 could not be loaded: " + why;
    }
  }
  SharedLibrary library;
  SqliteFunctions functions;
  std::string why;  // empty once loaded
};

const LoadedSqlite& Loaded() {
  static const LoadedSqlite loaded;
  return loaded;
}

}  // namespace

bool LoadSqlite(std::string& why) {
  const LoadedSqlite& loaded = Loaded();
  if (!loaded.why.empty()) why = loaded.why;
  return loaded.why.empty();
}

const SqliteFunctions& SqliteLibrary() { return Loaded().functions; }

}  // namespace qex

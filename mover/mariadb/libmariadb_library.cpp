#include "mover/mariadb/libmariadb_library.h"

namespace qex {
namespace {

// The run-time library of the mysql.h the toolkit is compiled with (its
// soname has been 3 since Connector/C 3.0).
constexpr const char* kLibmariadbName = "libmariadb.so.3";

// Initialised once, by the first caller, while any other waits.
const LoadedFunctions<LibmariadbFunctions>& Loaded() {
  static const LoadedFunctions<LibmariadbFunctions> loaded(
      kLibmariadbName, "libmariadb", [](SharedLibrary& library, LibmariadbFunctions& functions, std::string& why) {
        return
#define QEX_LIBMARIADB_BIND(name) library.Bind(functions.name, #name, why) &&
            QEX_LIBMARIADB_FUNCTIONS(QEX_LIBMARIADB_BIND)
#undef QEX_LIBMARIADB_BIND
                true;
      });
  return loaded;
}

}  // namespace

bool LoadLibmariadb(std::string& why) { return Loaded().Loaded(why); }

const LibmariadbFunctions& Libmariadb() { return Loaded().functions(); }

}  // namespace qex

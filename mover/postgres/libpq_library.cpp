#include "mover/postgres/libpq_library.h"

namespace qex {
namespace {

// The run-time library of the libpq-fe.h the toolkit is compiled with
// (its soname has been 5 since PostgreSQL 8.0).
constexpr const char* kLibpqName = "libpq.so.5";

// Initialised once, by the first caller, while any other waits.
const LoadedFunctions<LibpqFunctions>& Loaded() {
  static const LoadedFunctions<LibpqFunctions> loaded(
      kLibpqName, "libpq", [](SharedLibrary& library, LibpqFunctions& functions, std::string& why) {
        return
#define QEX_LIBPQ_BIND(name) library.Bind(functions.name, #name, why) &&
            QEX_LIBPQ_FUNCTIONS(QEX_LIBPQ_BIND)
#undef QEX_LIBPQ_BIND
                true;
      });
  return loaded;
}

}  // namespace

bool LoadLibpq(std::string& why) { return Loaded().Loaded(why); }

const LibpqFunctions& Libpq() { return Loaded().functions(); }

}  // namespace qex

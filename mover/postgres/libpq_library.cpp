#include "mover/postgres/libpq_library.h"

#include <dlfcn.h>

namespace qex {
namespace {

// The run-time library of the libpq-fe.h the toolkit is compiled with
// (its soname has been 5 since PostgreSQL 8.0).
constexpr const char* kLibpqName = "libpq.so.5";

// libpq and its functions, loaded by the constructor.
struct LoadedLibpq {
  LoadedLibpq() {
    // libpq and the TLS library it starts keep process-wide state that
    // their exit handlers use: the code stays mapped until the process ends.
    if (!library.Open(kLibpqName, RTLD_NODELETE, why) ||
#define QEX_LIBPQ_BIND(name) !library.Bind(functions.name, #name, why) ||
        QEX_LIBPQ_FUNCTIONS(QEX_LIBPQ_BIND)
#undef QEX_LIBPQ_BIND
        false) {
      why = "libpq could not be loaded: " + why;
    }
  }
  SharedLibrary library;
  LibpqFunctions functions;
  std::string why;  // empty once loaded
};

// Initialised once, by the first caller, while any other waits.
const LoadedLibpq& Loaded() {
  static const LoadedLibpq loaded;
  return loaded;
}

}  // namespace

bool LoadLibpq(std::string& why) {
  const LoadedLibpq& loaded = Loaded();
  if (!loaded.why.empty()) why = loaded.why;
  return loaded.why.empty();
}

const LibpqFunctions& Libpq() { return Loaded().functions; }

}  // namespace qex

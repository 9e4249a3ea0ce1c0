/*
 * Owns one dynamically loaded library: Open loads it, Find looks up its symbols, and the
 * destructor releases it.
 */
#include "framework/text/shared_library.h"

#include <dlfcn.h>

namespace qex {
namespace {

std::string LinkerError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown reason";
}

}  // namespace

int KeepMappedFlag() { return RTLD_NODELETE; }

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool SharedLibrary::Open(const char* name, int extraFlags, std::string& why) {
  // Addresses found in the previous library may become invalid here, unless it was opened with
  // KeepMappedFlag.
  if (handle_ != nullptr) dlclose(handle_);
  dlerror();
  handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL | extraFlags);
  if (handle_ == nullptr) why = LinkerError();
  return handle_ != nullptr;
}

void* SharedLibrary::Find(const char* symbol, std::string& why) {
  if (handle_ == nullptr) {
    why = std::string("no library is open to look up ") + symbol + " in";
    return nullptr;
  }
  // Drops an older error, so that LinkerError reports this lookup's own.
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (address == nullptr) why = LinkerError();
  return address;
}

}  // namespace qex

// A shared library opened by name at run time, for a client library that
// only some runs need: a program that never uses it does not map it (nor
// the libraries it brings) and does not bind it at its start.
#pragma once

#include <string>

namespace qex {

// A shared library opened by name, closed with its holder.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens 'name' (a file name the dynamic linker looks up) with every
  // symbol bound at once; false with the linker's reason in 'why'.
  bool Open(const char* name, int extraFlags, std::string& why);
  // The address of 'symbol' in the opened library as a function of type
  // F; false with the linker's reason (naming the symbol) in 'why'.
  template <typename F>
  bool Bind(F& function, const char* symbol, std::string& why) {
    void* address = Find(symbol, why);
    function = reinterpret_cast<F>(address);
    return address != nullptr;
  }

 private:
  void* Find(const char* symbol, std::string& why);
  void* handle_ = nullptr;
};

// dlopen's RTLD_NODELETE, without its header here.
int KeepMappedFlag();

// A client library's function table, loaded when constructed: 'bindAll'
// (a callable taking the library, the table and the reason) binds each
// function. The library keeps process-wide state that its exit handlers
// use, so its code stays mapped until the process ends.
template <typename Functions>
class LoadedFunctions {
 public:
  template <typename BindAll>
  LoadedFunctions(const char* fileName, const char* libraryName, BindAll bindAll) {
    if (!library_.Open(fileName, KeepMappedFlag(), why_) || !bindAll(library_, functions_, why_)) {
      why_ = std::string(libraryName) + " could not be loaded: " + why_;
    }
  }
  // True when the library and every function were found, else false with
  // the reason, the same at every call.
  bool Loaded(std::string& why) const {
    if (!why_.empty()) why = why_;
    return why_.empty();
  }
  const Functions& functions() const { return functions_; }

 private:
  SharedLibrary library_;
  Functions functions_;
  std::string why_;  // empty once loaded
};


}  // namespace qex

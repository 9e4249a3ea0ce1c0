// A shared library opened by name at run time, closed with its holder: the
// way the toolkit reaches a database's own client library, so that a
// program that never needs it does not map it (nor what it brings) or bind
// it at its start.
#pragma once

#include <string>

namespace qex {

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

}  // namespace qex

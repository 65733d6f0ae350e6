#pragma once
// Shared libraries are bound by name on the first call of each function:
// first from the program folder, then through the default search. A missing
// library raises error 53 and a missing function error 453 in the caller,
// never at start-up.
#include <mutex>
#include <string>

namespace tessivar {

// Returns the address of `symbol` in the library file `fileName`
// (e.g. "libconta.so"), loading the library on first use. Throws Failure.
void* BindLibraryFunction(const std::string& fileName, const char* symbol);

// One function of one library, bound at its first call.
template <typename Signature>
class LibraryFunction {
 public:
  LibraryFunction(const char* fileName, const char* symbol) : fileName_(fileName), symbol_(symbol) {}

  Signature* Get() {
    if (!address_) address_ = reinterpret_cast<Signature*>(BindLibraryFunction(fileName_, symbol_));
    return address_;
  }

  template <typename... Args>
  auto operator()(Args&&... args) {
    return Get()(std::forward<Args>(args)...);
  }

 private:
  const char* fileName_;
  const char* symbol_;
  Signature* address_ = nullptr;
};

}  // namespace tessivar

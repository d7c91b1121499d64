// Optional system libraries, opened at run time so that a module loads, and
// answers empty, where one is not installed.
#ifndef WV_POSIX_LIBRARY_H_
#define WV_POSIX_LIBRARY_H_

#include <dlfcn.h>

#include <string>
#include <utility>

namespace wv {

// One library, and why it cannot be used: it could not be opened, or the
// first symbol asked for that it lacks. RTLD_LOCAL keeps our copy from
// standing in for the host's own. Closed with its owner unless kept.
class DynamicLibrary {
 public:
  explicit DynamicLibrary(const char* name)
      : name_(name), handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) error_ = LastError();
  }
  ~DynamicLibrary() {
    if (handle_ != nullptr && !kept_) dlclose(handle_);
  }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Looks symbol up as the type of *into (a function or object pointer).
  // False, with the error kept, when the library or the symbol is missing.
  template <typename Pointer>
  bool Find(const char* symbol, Pointer* into) {
    *into = nullptr;
    if (handle_ == nullptr) return false;
    void* address = dlsym(handle_, symbol);
    if (address == nullptr) {
      if (error_.empty()) error_ = name_ + " has no symbol " + symbol;
      return false;
    }
    *into = reinterpret_cast<Pointer>(address);
    return true;
  }

  // True while the library is open and no symbol asked for was missing.
  bool Usable() const { return handle_ != nullptr && error_.empty(); }

  // "libxcb.so.1: cannot open shared object file: No such file or
  // directory", "libxcb-xkb.so.1 has no symbol xcb_xkb_id"; empty while usable.
  const std::string& Error() const { return error_; }

  // Leaves the library loaded for the life of the process: code that may
  // still run while the process exits calls into it.
  void KeepLoaded() { kept_ = true; }

 private:
  static std::string LastError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown dlopen error";
  }

  const std::string name_;
  void* handle_;
  std::string error_;
  bool kept_ = false;
};

}  // namespace wv

#endif  // WV_POSIX_LIBRARY_H_

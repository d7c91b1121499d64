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
    if (FindOptional(symbol, into)) return true;
    if (handle_ != nullptr && error_.empty()) error_ = name_ + " has no symbol " + symbol;
    return false;
  }

  // The same for a symbol that some versions of the library lack: *into
  // stays null, and the library usable.
  template <typename Pointer>
  bool FindOptional(const char* symbol, Pointer* into) {
    *into = nullptr;
    if (handle_ == nullptr) return false;
    void* address = dlsym(handle_, symbol);
    if (address == nullptr) return false;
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

// The entry points a module takes from one library, in a struct of function
// and object pointers, each looked up as the library is opened. Never
// closed: code that may still run while the process exits calls through
// them. Held in an Immortal (wv/immortal.h), so made on first use.
template <typename Entries>
class RuntimeLibrary {
 public:
  // bind(library, entries) looks each entry point up into its member of
  // entries, with library.Find (or FindOptional).
  template <typename Bind>
  RuntimeLibrary(const char* soname, Bind bind) : library_(soname) {
    library_.KeepLoaded();
    bind(library_, entries_);
  }
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  // Null when the library or one of its entry points is missing.
  const Entries* Get() const { return library_.Usable() ? &entries_ : nullptr; }

  // The same, with the library's own words for why in *error.
  const Entries* Get(std::string* error) const {
    if (!library_.Usable()) *error = library_.Error();
    return Get();
  }

  // Empty while usable (see DynamicLibrary::Error).
  const std::string& Error() const { return library_.Error(); }

 private:
  DynamicLibrary library_;
  Entries entries_{};
};

}  // namespace wv

#endif  // WV_POSIX_LIBRARY_H_

// Installing a module's method table on its exports object.
#ifndef WV_METHODS_H_
#define WV_METHODS_H_

#include <node.h>

#include <initializer_list>

namespace wv {

struct Method {
  const char* name;
  v8::FunctionCallback function;
};

// node::NODE_SET_METHOD also sets each function's name to its installed name.
inline void InstallMethods(v8::Local<v8::Object> exports, std::initializer_list<Method> table) {
  for (const Method& method : table) {
    NODE_SET_METHOD(exports, method.name, method.function);
  }
}

}  // namespace wv

#endif  // WV_METHODS_H_

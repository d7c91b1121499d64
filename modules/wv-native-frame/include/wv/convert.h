// Conversions of tested arguments to native values.
#ifndef WV_CONVERT_H_
#define WV_CONVERT_H_

#include <nan.h>

#include <string>

namespace wv {

// Built from NUL-terminated text, so a string holding U+0000 is cut there.
inline std::string ToUtf8String(v8::Local<v8::Value> value) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::String::Utf8Value utf8(isolate, Nan::To<v8::String>(value).ToLocalChecked());
  return std::string(*utf8 != nullptr ? *utf8 : "");
}

// ToInteger: fraction dropped toward zero, NaN gives 0; 0 when conversion fails.
inline long long ToInteger(v8::Local<v8::Value> value) {
  return static_cast<long long>(Nan::To<int64_t>(value).FromMaybe(0));
}

// A UTF-8 buffer that lives as long as this object, for backends that take a
// mutable char*.
class Utf8Buffer {
 public:
  explicit Utf8Buffer(v8::Local<v8::Value> value)
      : utf8_(v8::Isolate::GetCurrent(), Nan::To<v8::String>(value).ToLocalChecked()) {}
  Utf8Buffer(const Utf8Buffer&) = delete;
  Utf8Buffer& operator=(const Utf8Buffer&) = delete;

  char* get() { return *utf8_; }

 private:
  v8::String::Utf8Value utf8_;
};

}  // namespace wv

#endif  // WV_CONVERT_H_

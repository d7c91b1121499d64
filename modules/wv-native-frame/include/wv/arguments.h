// Argument tests shared by every JS-facing function: a count test, then one
// type test per position read, first failure raises a TypeError and stops.
#ifndef WV_ARGUMENTS_H_
#define WV_ARGUMENTS_H_

#include <nan.h>

#include <initializer_list>
#include <string>

namespace wv {

enum class Expect { kString, kFunction, kInteger };

inline void ThrowTypeError(v8::Isolate* isolate, const char* message) {
  v8::Local<v8::String> text =
      v8::String::NewFromUtf8(isolate, message, v8::NewStringType::kNormal).ToLocalChecked();
  isolate->ThrowException(v8::Exception::TypeError(text));
}

// The module's own failure, not the caller's: an Error.
inline void ThrowError(v8::Isolate* isolate, const char* message) {
  v8::Local<v8::String> text =
      v8::String::NewFromUtf8(isolate, message, v8::NewStringType::kNormal).ToLocalChecked();
  isolate->ThrowException(v8::Exception::Error(text));
}

inline bool Passes(Expect expect, v8::Local<v8::Value> value) {
  switch (expect) {
    case Expect::kString:
      return value->IsString();
    case Expect::kFunction:
      return value->IsFunction();
    case Expect::kInteger:
      return value->IsNumber();
  }
  return false;
}

// The ordinal words are the host's historical texts, "forth" included.
inline std::string ExpectationMessage(size_t position, Expect expect) {
  static const char* const kOrdinals[] = {"first", "second", "third", "forth", "fifth"};
  const char* word = expect == Expect::kString     ? "string"
                     : expect == Expect::kFunction ? "function"
                                                   : "integer";
  return std::string("Expected ") + kOrdinals[position] + " argument to be " + word;
}

// Returns false, with a TypeError pending, when a test fails. Positions past
// the arguments given read as undefined and so fail every type test.
inline bool CheckArguments(const v8::FunctionCallbackInfo<v8::Value>& info, int minimumCount,
                           std::initializer_list<Expect> expected) {
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < minimumCount) {
    ThrowTypeError(isolate, "Wrong number of arguments");
    return false;
  }
  size_t position = 0;
  for (Expect expect : expected) {
    if (!Passes(expect, info[static_cast<int>(position)])) {
      ThrowTypeError(isolate, ExpectationMessage(position, expect).c_str());
      return false;
    }
    ++position;
  }
  return true;
}

}  // namespace wv

#endif  // WV_ARGUMENTS_H_

// A stand-in for the few V8 and Node entry points that the module units call
// to deliver to JavaScript, so the units can be built with ThreadSanitizer
// and run without Node (whose own code is not instrumented). It keeps its
// values in plain C++ objects and holds one rule of the real engine: every
// call is made on the thread that set it up, else it aborts.
#ifndef TOOLS_TSAN_FAKE_V8_H_
#define TOOLS_TSAN_FAKE_V8_H_

#include <v8.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fake {

struct JsValue {
  enum class Kind { kUndefined, kBoolean, kNumber, kString, kObject, kArray, kFunction, kContext };
  Kind kind = Kind::kUndefined;
  bool flag = false;
  double number = 0;
  std::string text;
  std::vector<std::pair<std::string, const JsValue*>> properties;
  std::vector<const JsValue*> elements;
  std::function<void(const std::vector<const JsValue*>&)> call;
  // Values made by the harness live for the run; values made by the units
  // live until the outermost handle scope closes.
  bool permanent = false;
};

// Makes the calling thread the JavaScript thread.
void Start();
v8::Isolate* GetIsolate();

// A function whose calls run `body` with the arguments.
const JsValue* NewFunction(std::function<void(const std::vector<const JsValue*>&)> body);

// The arguments of a call from JavaScript into native code; the object must
// outlive the native call.
class CallInfo {
 public:
  explicit CallInfo(std::vector<const JsValue*> arguments);
  const v8::FunctionCallbackInfo<v8::Value>& info() const;

 private:
  std::vector<v8::internal::Address> implicit_;
  std::vector<v8::internal::Address> values_;
  // Same layout as v8::FunctionCallbackInfo.
  struct {
    v8::internal::Address* implicitArgs;
    v8::internal::Address* values;
    int length;
  } info_;
};

// Work to run when the outermost callback scope closes, as Node runs the
// nextTick queue after a callback.
void QueueTick(std::function<void()> tick);

// Runs the environment cleanup hooks that the units registered, as Node does
// when it tears an environment down.
void RunCleanupHooks();
// Whether every asynchronous cleanup hook that has run has reported that it
// is done; Node keeps running the loop until then.
bool CleanupFinished();

// The text of a property of an object, "" when missing or not a string.
std::string PropertyText(const JsValue* object, const std::string& name);
const JsValue* Property(const JsValue* object, const std::string& name);

}  // namespace fake

#endif  // TOOLS_TSAN_FAKE_V8_H_

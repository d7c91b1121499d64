/*
 * Implements V8 and Node entry points over a two-step handle model: a Local points at a slot, and
 * the slot holds the address of a JsValue. Start must run first, because it records the thread
 * that later calls are checked against and fills the root slots that inline V8 code reads. Handle
 * scopes cut the slot list back as they close, and the outermost one also frees the temporary
 * values. Callback scopes run queued ticks when the outermost closes, while cleanup hooks wait for
 * RunCleanupHooks. The lists and counters are shared globals without locks, so they rely on use
 * from one thread.
 */
#include "fake_v8.h"

#include <node.h>
#include <uv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

namespace fake {
namespace {

using v8::internal::Address;

// Until Start sets it, this equals no running thread's id, so a checked call made too early
// aborts.
std::thread::id jsThread;
// Stands in for the engine's isolate: inline functions of V8's headers read
// the slots of undefined, true and false from it.
alignas(64) unsigned char isolateMemory[1 << 16];

// V8 11's FunctionCallbackInfo: six implicit arguments, the isolate second.
constexpr size_t kImplicitArguments = 6;
constexpr size_t kIsolateIndex = 1;

// A deque, because adding or removing slots at its end leaves the others in place; a vector could
// move them while Locals still point there.
std::deque<Address> handleSlots;
// The slots of escaped handles, kept until the outermost scope closes.
std::deque<Address> escapeSlots;
std::deque<std::unique_ptr<JsValue>> temporaryValues;
int handleScopeDepth = 0;
int callbackScopeDepth = 0;
std::deque<std::function<void()>> ticks;
std::vector<std::function<void()>> cleanupHooks;
// Asynchronous hooks that have run but not yet called their completion.
int unfinishedCleanups = 0;

JsValue undefinedValue;
JsValue trueValue;
JsValue falseValue;
JsValue globalObject;
JsValue context;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fake V8: %s\n", what);
  std::abort();
}

void OnJsThread() {
  if (std::this_thread::get_id() != jsThread) Fail("called off the JavaScript thread");
}

Address ToAddress(const JsValue* value) { return reinterpret_cast<Address>(value); }

// Inside a V8 member function `this` is itself the slot's address, so both `this` and `*local` can
// be passed here.
const JsValue* FromSlot(const void* slot) {
  return reinterpret_cast<const JsValue*>(*static_cast<const Address*>(slot));
}

// The depth check ensures that some open scope will later drop the slot.
Address* NewSlot(const JsValue* value) {
  if (handleScopeDepth == 0) Fail("a handle made outside any handle scope");
  handleSlots.push_back(ToAddress(value));
  return &handleSlots.back();
}

template <typename T>
v8::Local<T> NewLocal(const JsValue* value) {
  static_assert(sizeof(v8::Local<T>) == sizeof(Address*));
  Address* slot = NewSlot(value);
  v8::Local<T> local;
  // Local offers no public constructor from a slot, so the slot's address is copied in as its
  // bytes; the assertion above guards that layout.
  std::memcpy(static_cast<void*>(&local), &slot, sizeof slot);
  return local;
}

// The caller gets a borrowed pointer, valid until the outermost handle scope closes, even if the
// value was made in an inner one.
JsValue* NewTemporary(JsValue::Kind kind) {
  temporaryValues.push_back(std::make_unique<JsValue>());
  temporaryValues.back()->kind = kind;
  return temporaryValues.back().get();
}

JsValue* Mutable(const void* slot) { return const_cast<JsValue*>(FromSlot(slot)); }

void SetRoot(int index, JsValue* value) {
  *v8::internal::Internals::GetRootSlot(GetIsolate(), index) = ToAddress(value);
}

}  // namespace

void Start() {
  jsThread = std::this_thread::get_id();
  for (JsValue* value : {&undefinedValue, &trueValue, &falseValue, &globalObject, &context}) {
    // Permanent values pass the check in GlobalizeReference, so global handles to them can be
    // made.
    value->permanent = true;
  }
  trueValue.kind = falseValue.kind = JsValue::Kind::kBoolean;
  trueValue.flag = true;
  globalObject.kind = JsValue::Kind::kObject;
  context.kind = JsValue::Kind::kContext;
  using I = v8::internal::Internals;
  SetRoot(I::kUndefinedValueRootIndex, &undefinedValue);
  SetRoot(I::kTrueValueRootIndex, &trueValue);
  SetRoot(I::kFalseValueRootIndex, &falseValue);
}

v8::Isolate* GetIsolate() { return reinterpret_cast<v8::Isolate*>(isolateMemory); }

const JsValue* NewFunction(std::function<void(const std::vector<const JsValue*>&)> body) {
  auto* function = new JsValue();
  function->kind = JsValue::Kind::kFunction;
  function->call = std::move(body);
  function->permanent = true;
  return function;
}

CallInfo::CallInfo(std::vector<const JsValue*> arguments) : implicit_(kImplicitArguments, 0) {
  static_assert(sizeof(info_) == sizeof(v8::FunctionCallbackInfo<v8::Value>));
  implicit_[kIsolateIndex] = reinterpret_cast<Address>(GetIsolate());
  // The values are all added before data() is taken below, since growth could move them and leave
  // info_ pointing at freed memory.
  for (const JsValue* argument : arguments) values_.push_back(ToAddress(argument));
  info_ = {implicit_.data(), values_.data(), static_cast<int>(values_.size())};
}

const v8::FunctionCallbackInfo<v8::Value>& CallInfo::info() const {
  return *reinterpret_cast<const v8::FunctionCallbackInfo<v8::Value>*>(&info_);
}

void QueueTick(std::function<void()> tick) { ticks.push_back(std::move(tick)); }

void RunCleanupHooks() {
  OnJsThread();
  std::vector<std::function<void()>> hooks;
  // Swapping first means a hook that registers another adds to the emptied list, not the one being
  // walked; the new hook waits for the next call. Hooks run newest first: A then B registered runs
  // B, then A.
  hooks.swap(cleanupHooks);
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

// Also true before any asynchronous hook has run, so it tells something only after
// RunCleanupHooks.
bool CleanupFinished() { return unfinishedCleanups == 0; }

const JsValue* Property(const JsValue* object, const std::string& name) {
  for (const auto& [key, value] : object->properties) {
    if (key == name) return value;
  }
  return nullptr;
}

std::string PropertyText(const JsValue* object, const std::string& name) {
  const JsValue* value = Property(object, name);
  return value && value->kind == JsValue::Kind::kString ? value->text : "";
}

}  // namespace fake

// The entry points, as the units' object files reference them.
namespace v8 {

using fake::JsValue;
using internal::Address;

HandleScope::HandleScope(Isolate*) {
  fake::OnJsThread();
  ++fake::handleScopeDepth;
  // Holds a count, not a real pointer: the number of slots at opening. With 3 slots then and 2
  // made since, the destructor cuts 5 back to 3.
  prev_next_ = reinterpret_cast<Address*>(fake::handleSlots.size());
}

HandleScope::~HandleScope() {
  fake::handleSlots.resize(reinterpret_cast<size_t>(prev_next_));
  // Inner scopes leave the values alone, because an escaped handle or an object's property may
  // still refer to them.
  if (--fake::handleScopeDepth > 0) return;
  fake::escapeSlots.clear();
  fake::temporaryValues.clear();
}

Address* HandleScope::CreateHandle(internal::Isolate*, Address value) {
  fake::OnJsThread();
  fake::handleSlots.push_back(value);
  return &fake::handleSlots.back();
}

EscapableHandleScope::EscapableHandleScope(Isolate* isolate) : HandleScope(isolate) {
  // The slot lives outside handleSlots, so the base destructor's cut does not remove it. It holds
  // 0 until Escape fills it.
  fake::escapeSlots.push_back(0);
  escape_slot_ = &fake::escapeSlots.back();
}

Address* EscapableHandleScope::Escape(Address* value) {
  *escape_slot_ = *value;
  return escape_slot_;
}

namespace api_internal {

Address* GlobalizeReference(internal::Isolate*, Address* handle) {
  fake::OnJsThread();
  // A temporary is freed with the outermost scope, which a global handle may outlive.
  if (!fake::FromSlot(handle)->permanent) fake::Fail("a global handle to a temporary value");
  // The new slot belongs to the global handle and is freed by DisposeGlobal.
  return new Address(*handle);
}

void DisposeGlobal(Address* global) {
  fake::OnJsThread();
  delete global;
}

void ToLocalEmpty() { fake::Fail("ToLocalChecked on an empty handle"); }

}  // namespace api_internal

Isolate* Isolate::GetCurrent() { return fake::GetIsolate(); }

Local<Context> Isolate::GetCurrentContext() {
  fake::OnJsThread();
  return fake::NewLocal<Context>(&fake::context);
}

// Fail does not return, so no result is needed here.
Local<Value> Isolate::ThrowException(Local<Value>) { fake::Fail("an exception was thrown"); }

Local<Value> Exception::TypeError(Local<String>) { fake::Fail("a TypeError was made"); }

void Context::Enter() { fake::OnJsThread(); }
void Context::Exit() { fake::OnJsThread(); }

Local<Object> Context::Global() {
  fake::OnJsThread();
  return fake::NewLocal<Object>(&fake::globalObject);
}

Local<Number> Number::New(Isolate*, double value) {
  fake::OnJsThread();
  JsValue* number = fake::NewTemporary(JsValue::Kind::kNumber);
  number->number = value;
  return fake::NewLocal<Number>(number);
}

MaybeLocal<String> String::NewFromUtf8(Isolate*, const char* data, NewStringType, int length) {
  fake::OnJsThread();
  JsValue* string = fake::NewTemporary(JsValue::Kind::kString);
  // A negative length means the text ends at its first zero byte; otherwise exactly that many
  // bytes are taken.
  string->text.assign(data, length < 0 ? std::strlen(data) : static_cast<size_t>(length));
  return fake::NewLocal<String>(string);
}

Local<Object> Object::New(Isolate*) {
  fake::OnJsThread();
  return fake::NewLocal<Object>(fake::NewTemporary(JsValue::Kind::kObject));
}

Local<Array> Array::New(Isolate*, int length) {
  fake::OnJsThread();
  JsValue* array = fake::NewTemporary(JsValue::Kind::kArray);
  // The elements start as null pointers until Set fills them.
  array->elements.resize(length);
  return fake::NewLocal<Array>(array);
}

Maybe<bool> Object::Set(Local<Context>, Local<Value> key, Local<Value> value) {
  fake::OnJsThread();
  // Stores the value's own address rather than its slot, so the property outlasts the scope that
  // made the handle.
  fake::Mutable(this)->properties.emplace_back(fake::FromSlot(*key)->text, fake::FromSlot(*value));
  return Just(true);
}

Maybe<bool> Object::Set(Local<Context>, uint32_t index, Local<Value> value) {
  fake::OnJsThread();
  JsValue* array = fake::Mutable(this);
  // Setting index 4 in an array of 2 grows it to 5, leaving 2 and 3 null.
  if (array->elements.size() <= index) array->elements.resize(index + 1);
  array->elements[index] = fake::FromSlot(*value);
  return Just(true);
}

// Runs the body at once on this thread, ignoring context and receiver; the result is always
// undefined.
MaybeLocal<Value> Function::Call(Local<Context>, Local<Value>, int argc, Local<Value> argv[]) {
  fake::OnJsThread();
  const JsValue* function = fake::FromSlot(this);
  if (function->kind != JsValue::Kind::kFunction) fake::Fail("a call of something not a function");
  std::vector<const JsValue*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(fake::FromSlot(*argv[i]));
  function->call(arguments);
  return fake::NewLocal<Value>(&fake::undefinedValue);
}

bool Value::IsFunction() const {
  fake::OnJsThread();
  return fake::FromSlot(this)->kind == JsValue::Kind::kFunction;
}

bool Value::IsNumber() const {
  fake::OnJsThread();
  return fake::FromSlot(this)->kind == JsValue::Kind::kNumber;
}

TryCatch::TryCatch(Isolate*) { fake::OnJsThread(); }
TryCatch::~TryCatch() = default;

}  // namespace v8

namespace node {

CallbackScope::CallbackScope(v8::Isolate* isolate, v8::Local<v8::Object>, async_context)
    : private_(nullptr), try_catch_(isolate) {
  ++fake::callbackScopeDepth;
}

CallbackScope::~CallbackScope() {
  if (--fake::callbackScopeDepth > 0) return;
  while (!fake::ticks.empty()) {
    std::function<void()> tick = std::move(fake::ticks.front());
    // Removed before it runs, so a tick that opens and closes its own callback scope drains the
    // rest without running itself again. Ticks queued meanwhile run in this same loop.
    fake::ticks.pop_front();
    tick();
  }
}

uv_loop_t* GetCurrentEventLoop(v8::Isolate*) {
  fake::OnJsThread();
  return uv_default_loop();
}

void AddEnvironmentCleanupHook(v8::Isolate*, void (*hook)(void*), void* argument) {
  fake::OnJsThread();
  fake::cleanupHooks.emplace_back([hook, argument] { hook(argument); });
}

// Carries no state: deleting the handle leaves the hook registered.
struct ACHHandle {};

void DeleteACHHandle::operator()(ACHHandle* handle) const { delete handle; }

ACHHandle* AddEnvironmentCleanupHookInternal(v8::Isolate*,
                                             void (*hook)(void*, void (*)(void*), void*),
                                             void* argument) {
  fake::OnJsThread();
  fake::cleanupHooks.emplace_back([hook, argument] {
    // Counted before the hook runs, so one that completes at once goes from 0 to 1 and back to 0.
    ++fake::unfinishedCleanups;
    hook(
        argument,
        [](void*) {
          // The completion must also be called on the JavaScript thread, as the counter is a plain
          // int.
          fake::OnJsThread();
          --fake::unfinishedCleanups;
        },
        nullptr);
  });
  return new ACHHandle();
}

}  // namespace node

// The comparison for the logger bridge: the same lines, from the same
// producer threads, delivered to a JavaScript function through
// node-addon-api's ThreadSafeFunction (unbounded queue, one call per line).
#include <napi.h>

#include <memory>
#include <string>

#include "lines/producers.h"

namespace {

struct Line {
  int level;
  std::string text;
};

constexpr char kAsyncPrefix[] = "(async) ";

Napi::ThreadSafeFunction lines;
bench::Producers producers;

void CallWithLine(Napi::Env env, Napi::Function function, Line* raw) {
  std::unique_ptr<Line> line(raw);
  if (env == nullptr) return;
  function.Call({Napi::Number::New(env, line->level), Napi::String::New(env, line->text)});
}

// Like the bridge, the line is copied with its prefix before the call returns.
void Enqueue(int level, const char* text) {
  auto line = std::make_unique<Line>(Line{level, std::string()});
  line->text.reserve(sizeof(kAsyncPrefix) - 1 + std::char_traits<char>::length(text));
  line->text.append(kAsyncPrefix).append(text);
  if (lines.NonBlockingCall(line.get(), CallWithLine) == napi_ok) line.release();
}

Napi::Value Attach(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsFunction()) {
    Napi::TypeError::New(env, "Expected first argument to be function")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  lines = Napi::ThreadSafeFunction::New(env, info[0].As<Napi::Function>(), "bench lines", 0, 1);
  lines.Unref(env);
  return env.Undefined();
}

void StartProducers(const Napi::CallbackInfo& info) {
  const int threads = info[0].As<Napi::Number>().Int32Value();
  const long long count = info[1].As<Napi::Number>().Int64Value();
  const bench::Text text = bench::TextFromName(info[2].As<Napi::String>().Utf8Value());
  const long long paceNs = info.Length() > 3 ? info[3].As<Napi::Number>().Int64Value() : 0;
  producers.Start(threads, count, text, paceNs, Enqueue);
}

// produce(threads, linesPerThread, text, paceNs?): returns at once.
Napi::Value Produce(const Napi::CallbackInfo& info) {
  StartProducers(info);
  return info.Env().Undefined();
}

// join(): waits for the producers; the longest producer's time in ns.
Napi::Value Join(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), static_cast<double>(producers.Join()));
}

// backlog(threads, linesPerThread, text): produces on the JavaScript thread's
// time, so every line is queued before the loop runs again.
Napi::Value Backlog(const Napi::CallbackInfo& info) {
  StartProducers(info);
  return Napi::Number::New(info.Env(), static_cast<double>(producers.Join()));
}

Napi::Object Initialize(Napi::Env env, Napi::Object exports) {
  exports.Set("attach", Napi::Function::New(env, Attach));
  exports.Set("produce", Napi::Function::New(env, Produce));
  exports.Set("join", Napi::Function::New(env, Join));
  exports.Set("backlog", Napi::Function::New(env, Backlog));
  return exports;
}

}  // namespace

NODE_API_MODULE(tsfn_lines, Initialize)

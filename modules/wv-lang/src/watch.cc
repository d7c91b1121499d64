#include "watch.h"

#include <uv.h>
#include <wv/callback.h>
#include <wv/immortal.h>
#include <wv/teardown.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lang.h"
#include "listing_array.h"

namespace lang {
namespace {

using Listing = std::vector<KeyboardLanguage>;
// Counts up from 1 and is carried in a JavaScript number, exact below 2^53.
using WatcherId = uint64_t;

struct Watcher {
  wv::PersistentCallback callback;
  // Absent until the first delivery, so that the first one is always made.
  std::optional<Listing> delivered;
};

// Everything here is touched on the JavaScript thread of the environment
// that loaded the module only, and never destroyed: process.exit() runs the
// static destructors while V8 handles are held.
struct Watch {
  std::map<WatcherId, std::unique_ptr<Watcher>> watchers;
  WatcherId nextId = 1;
  // Wakes the loop for a pass. Referenced while a watcher runs, which is
  // what keeps the process alive.
  uv_async_t passRequest{};
  bool passRequestOpen = false;
  // Set once the environment has ended: no watcher starts again.
  bool ended = false;
  // A libuv handler runs with no context entered.
  v8::Global<v8::Context> context;
  std::unique_ptr<platform::SourceWatch> sourceWatch;
  // What the next pass delivers: [] first when the service went away, then
  // a listing asked for now when anything may have changed since.
  bool gonePending = false;
  bool listingPending = false;
};

wv::Immortal<Watch> watch;

void RequestPass() { uv_async_send(&watch->passRequest); }

void OnSourcesEvent(platform::SourcesEvent event) {
  if (event == platform::SourcesEvent::kServiceGone) {
    watch->gonePending = true;
    // A listing asked for before would see only the service that is gone.
    watch->listingPending = false;
  } else {
    watch->listingPending = true;
  }
  RequestPass();
}

// Each watcher gets an array of its own. A callback may stop any watcher or
// start new ones: the watchers are looked up again by id after every call,
// and one started meanwhile waits for the pass its start requested.
void Deliver(v8::Isolate* isolate, const Listing& listing) {
  std::vector<WatcherId> ids;
  for (const auto& [id, watcher] : watch->watchers) ids.push_back(id);
  for (WatcherId id : ids) {
    auto found = watch->watchers.find(id);
    if (found == watch->watchers.end()) continue;
    Watcher& watcher = *found->second;
    if (watcher.delivered == listing) continue;
    watcher.delivered = listing;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> argv[] = {ToListingArray(isolate, listing)};
    // A throw goes to process 'uncaughtException' from the call's own
    // callback scope, and the other watchers are still told.
    watcher.callback.Call(1, argv);
  }
}

void RunPass(uv_async_t*) {
  const bool gone = std::exchange(watch->gonePending, false);
  const bool list = std::exchange(watch->listingPending, false);
  if (watch->watchers.empty()) return;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope scope(isolate);
  v8::Context::Scope contextScope(watch->context.Get(isolate));
  if (gone) Deliver(isolate, {});
  // The listing is asked for only now, after the callbacks of [], so that it
  // sees the service as it is by the time it is delivered.
  if (list) Deliver(isolate, ListKeyboardLanguages());
}

void EndPlatformWatch() {
  watch->sourceWatch.reset();
  watch->gonePending = false;
  watch->listingPending = false;
  uv_unref(reinterpret_cast<uv_handle_t*>(&watch->passRequest));
}

// The environment is ending; its loop closes the pass handle right after.
void EndEveryWatcher() {
  watch->watchers.clear();
  EndPlatformWatch();
  watch->context.Reset();
  watch->ended = true;
}

bool OpenPassRequest(v8::Isolate* isolate) {
  if (watch->passRequestOpen) return true;
  const int status =
      uv_async_init(node::GetCurrentEventLoop(isolate), &watch->passRequest, RunPass);
  if (status != 0) {
    isolate->ThrowException(v8::Exception::Error(
        v8::String::NewFromUtf8(isolate, uv_strerror(status)).ToLocalChecked()));
    return false;
  }
  uv_unref(reinterpret_cast<uv_handle_t*>(&watch->passRequest));
  watch->context.Reset(isolate, isolate->GetCurrentContext());
  wv::CloseWithEnvironment(isolate, reinterpret_cast<uv_handle_t*>(&watch->passRequest),
                           EndEveryWatcher);
  watch->passRequestOpen = true;
  return true;
}

void StopWatcher(WatcherId id) {
  // A stop function called twice, or after the environment's end, finds
  // nothing.
  if (watch->watchers.erase(id) == 0 || !watch->watchers.empty()) return;
  EndPlatformWatch();
}

void StopExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  StopWatcher(static_cast<WatcherId>(info.Data().As<v8::Number>()->Value()));
}

}  // namespace

v8::MaybeLocal<v8::Function> StartWatcher(v8::Isolate* isolate, v8::Local<v8::Function> callback) {
  v8::EscapableHandleScope scope(isolate);
  if (watch->ended || !OpenPassRequest(isolate)) return {};
  const WatcherId id = watch->nextId++;
  v8::Local<v8::Function> stop;
  if (!v8::Function::New(isolate->GetCurrentContext(), StopExport,
                         v8::Number::New(isolate, static_cast<double>(id)))
           .ToLocal(&stop)) {
    return {};
  }
  stop->SetName(v8::String::NewFromUtf8Literal(isolate, "stop"));

  auto watcher = std::make_unique<Watcher>();
  watcher->callback.Keep(callback);
  watch->watchers.emplace(id, std::move(watcher));
  if (!watch->sourceWatch) {
    watch->sourceWatch =
        std::make_unique<platform::SourceWatch>(node::GetCurrentEventLoop(isolate), OnSourcesEvent);
  }
  uv_ref(reinterpret_cast<uv_handle_t*>(&watch->passRequest));
  watch->listingPending = true;
  RequestPass();
  return scope.Escape(stop);
}

}  // namespace lang

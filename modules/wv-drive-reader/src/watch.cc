#include "watch.h"

#include <node.h>
#include <wv/callback.h>
#include <wv/immortal.h>
#include <wv/records.h>
#include <wv/teardown.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "request.h"
#include "watch_passes.h"

namespace reader {
namespace {

struct Watcher {
  // Told apart by its number, which no other watcher of the process is given:
  // a stop function called after its watcher has gone finds none.
  double id = 0;
  // Empty once stopped.
  wv::PersistentCallback callback;
  // The listing last delivered to it; 0 before the first.
  uint64_t generation = 0;
};

// JavaScript thread only. Never destroyed: the handles in it must not be
// reset after the isolate has gone, at exit.
struct Watchers {
  bool opened = false;
  double lastId = 0;
  std::vector<std::shared_ptr<Watcher>> running;
  // The listing last delivered, and its number: a listing that differs from
  // it in more than free space gets the next.
  std::optional<ResponseList> listed;
  uint64_t generation = 0;
  v8::Global<v8::Context> context;
};

wv::Immortal<Watchers> watchers;

uv_handle_t* WakeHandle() { return reinterpret_cast<uv_handle_t*>(&watch::wake); }

// Free space changes without any change of the mount table; alone it is no
// change of the listing.
bool SameVolume(const driveInfo& a, const driveInfo& b) {
  return a.path == b.path && a.device == b.device && a.description == b.description &&
         a.readonly == b.readonly && a.removable == b.removable && a.usb == b.usb &&
         a.hasError == b.hasError && a.error == b.error;
}

bool SameListing(const ResponseList& a, const ResponseList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return SameVolume(*x, *y); });
}

v8::Local<v8::Array> ToDriveArray(v8::Isolate* isolate, const ResponseList& records) {
  std::vector<const driveInfo*> pointers;
  pointers.reserve(records.size());
  for (const std::unique_ptr<driveInfo>& record : records) pointers.push_back(record.get());
  return wv::ToArray(isolate, pointers, ToDriveObject);
}

// Each watcher whose last listing is another gets this one, in a callback
// scope of its own: what one queues runs before the next is called, and a
// throw from one reaches 'uncaughtException' without keeping the listing
// from the others. A watcher stopped, or started, by a callback here is
// skipped.
void Deliver(ResponseList records) {
  if (!watchers->listed || !SameListing(*watchers->listed, records)) ++watchers->generation;
  const uint64_t generation = watchers->generation;
  const std::vector<std::shared_ptr<Watcher>> called = watchers->running;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handleScope(isolate);
  v8::Context::Scope contextScope(watchers->context.Get(isolate));
  for (const std::shared_ptr<Watcher>& watcher : called) {
    if (watcher->callback.IsEmpty() || watcher->generation == generation) continue;
    watcher->generation = generation;
    v8::Local<v8::Value> argv[] = {ToDriveArray(isolate, records)};
    watcher->callback.Call(1, argv);
  }
  if (!watchers->running.empty()) watchers->listed = std::move(records);
}

void OnWake(uv_async_t*) {
  std::optional<ResponseList> ended = watch::TakeEndedPass(!watchers->running.empty());
  if (ended && !watchers->running.empty()) Deliver(std::move(*ended));
}

// The last watcher has stopped: nothing watches the system, and the module
// no longer keeps the loop alive.
void EndWatch() {
  platform::StopWatchingVolumes();
  uv_unref(WakeHandle());
  watchers->listed.reset();
}

// The environment is ending: every watcher stops, and the handle is closed
// right after this.
void EndWatchers() {
  watch::ClosePasses();
  for (const std::shared_ptr<Watcher>& watcher : watchers->running) watcher->callback.Release();
  watchers->running.clear();
  EndWatch();
  watchers->context.Reset();
}

// On the loop of the environment that calls, so that deliveries run on its
// thread; unreferenced while no watcher runs.
bool OpenWatchers(v8::Isolate* isolate) {
  if (!watch::OpenPasses(node::GetCurrentEventLoop(isolate), OnWake)) return false;
  uv_unref(WakeHandle());
  watchers->context.Reset(isolate, isolate->GetCurrentContext());
  wv::CloseWithEnvironment(isolate, WakeHandle(), EndWatchers);
  watchers->opened = true;
  return true;
}

// stop(): the function's data is its watcher's number.
void StopExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const double id = info.Data().As<v8::Number>()->Value();
  auto found = std::find_if(watchers->running.begin(), watchers->running.end(),
                            [id](const auto& watcher) { return watcher->id == id; });
  if (found == watchers->running.end()) return;
  (*found)->callback.Release();
  watchers->running.erase(found);
  if (watchers->running.empty()) EndWatch();
}

void ThrowError(v8::Isolate* isolate, const std::string& message) {
  isolate->ThrowException(v8::Exception::Error(wv::NewUtf8(isolate, message.c_str())));
}

}  // namespace

void WatchDrives(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!watchers->opened && !OpenWatchers(isolate)) {
    return ThrowError(isolate, "Could not watch the mounted volumes: no event loop handle");
  }
  if (watchers->running.empty()) {
    if (std::optional<std::string> failure =
            platform::StartWatchingVolumes(node::GetCurrentEventLoop(isolate), watch::NoteChange)) {
      return ThrowError(isolate, "Could not watch the mounted volumes: " + *failure);
    }
    uv_ref(WakeHandle());
  }
  auto watcher = std::make_shared<Watcher>();
  watcher->id = ++watchers->lastId;
  watcher->callback.Keep(info[0].As<v8::Function>());
  watchers->running.push_back(watcher);
  // Its first listing comes from the next pass to end.
  watch::NoteChange();
  v8::Local<v8::Function> stop =
      v8::Function::New(isolate->GetCurrentContext(), StopExport,
                        v8::Number::New(isolate, watcher->id), 0, v8::ConstructorBehavior::kThrow)
          .ToLocalChecked();
  stop->SetName(wv::NewUtf8(isolate, "stop"));
  info.GetReturnValue().Set(stop);
}

}  // namespace reader

// Watchers that JavaScript starts with a callback and ends with the stop
// function it is given, all served by one watch of the system that runs while
// any of them does. Each watcher is told a listing once soon after its start,
// then each time a listing differs from the one it was last told. A running
// watcher keeps the loop alive, as fs.watch does; the end of the environment
// ends them all. What is watched and what counts as a change is the module's:
// WatchPlatform; the module's LoopDelivery brings its news to the loop, where
// the module tells the watchers.
#ifndef WV_WATCHERS_H_
#define WV_WATCHERS_H_

#include <node.h>
#include <uv.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wv/arguments.h>
#include <wv/callback.h>
#include <wv/external.h>
#include <wv/loop_delivery.h>
#include <wv/records.h>

namespace wv {

template <typename Listing>
struct WatchPlatform {
  // Names the watched in the errors: "Could not watch <what>: <why>".
  const char* what;
  // JavaScript thread, as the first watcher starts: starts watching the
  // system on `loop`, or gives why it cannot.
  std::optional<std::string> (*start)(uv_loop_t* loop);
  // JavaScript thread, as the last watcher stops or the environment ends.
  void (*stop)();
  // JavaScript thread, as a watcher starts: it waits for its first listing,
  // which the module tells (WatcherSet::Tell) from its delivery's wake.
  void (*listingWanted)();
  // Whether two listings tell a watcher the same.
  bool (*same)(const Listing& a, const Listing& b);
  // Empty only while the environment is being torn down.
  v8::MaybeLocal<v8::Value> (*toValue)(v8::Isolate* isolate, const Listing& listing);
};

// Touched on the JavaScript thread of the environment that started the first
// watcher only. Meant to be held in an Immortal: process.exit() runs the
// static destructors while V8 handles are held.
template <typename Listing>
class WatcherSet {
 public:
  // The watchers are held by `delivery` (it keeps the loop alive while one
  // runs) and end with its environment.
  WatcherSet(LoopDelivery& delivery, const WatchPlatform<Listing>& platform)
      : delivery_(delivery), platform_(platform) {}
  WatcherSet(const WatcherSet&) = delete;
  WatcherSet& operator=(const WatcherSet&) = delete;

  // Starts a watcher that calls `callback` with each listing, and gives the
  // function that stops it; empty, with an Error pending, when the watch
  // cannot start.
  v8::MaybeLocal<v8::Function> Start(v8::Isolate* isolate, v8::Local<v8::Function> callback);

  bool Running() const { return !running_.empty(); }

  // From the delivery's wake: each watcher whose last listing is another gets this one, as
  // a value of its own, in a callback scope of its own: what one queues runs
  // before the next is called, and a throw from one reaches
  // 'uncaughtException' without keeping the listing from the others. A
  // watcher stopped, or started, by a callback here is skipped.
  void Tell(Listing listing);

 private:
  // Counts up from 1 and is carried in a JavaScript number, exact below 2^53.
  using WatcherId = uint64_t;

  struct Watcher {
    WatcherId id = 0;
    // Empty once stopped.
    PersistentCallback callback;
    // The number of the listing last told; 0 before the first.
    uint64_t told = 0;
  };

  static void StopExport(const v8::FunctionCallbackInfo<v8::Value>& info);
  bool Open(v8::Isolate* isolate);
  void Stop(WatcherId id);
  void EndEveryWatcher();
  void EndWatch();
  void Throw(v8::Isolate* isolate, const std::string& why) const;

  LoopDelivery& delivery_;
  const WatchPlatform<Listing> platform_;
  bool opened_ = false;
  // Set once the environment has ended: no watcher starts again.
  bool ended_ = false;
  WatcherId lastId_ = 0;
  std::vector<std::shared_ptr<Watcher>> running_;
  // The listing last told, and its number: a listing that differs from it
  // gets the next. Every running watcher has been told it or nothing yet.
  std::optional<Listing> told_;
  uint64_t toldNumber_ = 0;
};

template <typename Listing>
v8::MaybeLocal<v8::Function> WatcherSet<Listing>::Start(v8::Isolate* isolate,
                                                        v8::Local<v8::Function> callback) {
  v8::EscapableHandleScope scope(isolate);
  if (ended_ || !Open(isolate)) return {};
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  const WatcherId id = ++lastId_;
  // The stop function's data names the set and the watcher's number, which
  // no other watcher of the process is given: a stop called after its
  // watcher has gone finds none.
  v8::Local<v8::Value> stopData[] = {NewExternal(isolate, this),
                                     v8::Number::New(isolate, static_cast<double>(id))};
  v8::Local<v8::Function> stop;
  if (!v8::Function::New(context, StopExport, v8::Array::New(isolate, stopData, 2), 0,
                         v8::ConstructorBehavior::kThrow)
           .ToLocal(&stop)) {
    return {};
  }
  stop->SetName(NewUtf8(isolate, "stop"));
  if (running_.empty()) {
    if (std::optional<std::string> failure = platform_.start(node::GetCurrentEventLoop(isolate))) {
      Throw(isolate, *failure);
      return {};
    }
    delivery_.Hold();
  }
  auto watcher = std::make_shared<Watcher>();
  watcher->id = id;
  watcher->callback.Keep(callback);
  running_.push_back(std::move(watcher));
  platform_.listingWanted();
  return scope.Escape(stop);
}

template <typename Listing>
void WatcherSet<Listing>::Tell(Listing listing) {
  if (running_.empty()) return;
  if (!told_ || !platform_.same(*told_, listing)) ++toldNumber_;
  const uint64_t number = toldNumber_;
  const std::vector<std::shared_ptr<Watcher>> called = running_;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  for (const std::shared_ptr<Watcher>& watcher : called) {
    if (watcher->callback.IsEmpty() || watcher->told == number) continue;
    watcher->told = number;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> argv[1];
    if (platform_.toValue(isolate, listing).ToLocal(&argv[0])) watcher->callback.Call(1, argv);
  }
  // Unless the callbacks have stopped every watcher, which forgets it.
  if (!running_.empty()) told_ = std::move(listing);
}

// On the loop of the environment that calls, so that the watchers are told
// on its thread.
template <typename Listing>
bool WatcherSet<Listing>::Open(v8::Isolate* isolate) {
  if (opened_) return true;
  if (!delivery_.Open(isolate)) {
    Throw(isolate, "no event loop handle can be set up");
    return false;
  }
  delivery_.OnEnd([this] { EndEveryWatcher(); });
  opened_ = true;
  return true;
}

template <typename Listing>
void WatcherSet<Listing>::StopExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::Value> set;
  v8::Local<v8::Value> id;
  // Own elements of an array of ours: read without running script, though
  // not while the isolate is being terminated.
  if (!data->Get(context, 0).ToLocal(&set) || !data->Get(context, 1).ToLocal(&id)) return;
  static_cast<WatcherSet*>(ExternalPointer(set))
      ->Stop(static_cast<WatcherId>(id.As<v8::Number>()->Value()));
}

// A stop called twice, from a callback, or after the environment's end.
template <typename Listing>
void WatcherSet<Listing>::Stop(WatcherId id) {
  auto found = std::find_if(running_.begin(), running_.end(),
                            [id](const auto& watcher) { return watcher->id == id; });
  if (found == running_.end()) return;
  (*found)->callback.Release();
  running_.erase(found);
  if (running_.empty()) EndWatch();
}

// The last watcher has stopped: nothing watches the system, and the set no
// longer keeps the loop alive.
template <typename Listing>
void WatcherSet<Listing>::EndWatch() {
  platform_.stop();
  delivery_.Release();
  told_.reset();
}

// The environment is ending; its loop closes the delivery's handle right
// after.
template <typename Listing>
void WatcherSet<Listing>::EndEveryWatcher() {
  const bool watching = !running_.empty();
  for (const std::shared_ptr<Watcher>& watcher : running_) watcher->callback.Release();
  running_.clear();
  if (watching) EndWatch();
  ended_ = true;
}

template <typename Listing>
void WatcherSet<Listing>::Throw(v8::Isolate* isolate, const std::string& why) const {
  const std::string message = std::string("Could not watch ") + platform_.what + ": " + why;
  ThrowError(isolate, message.c_str());
}

}  // namespace wv

#endif  // WV_WATCHERS_H_

#include "src/watch.h"

#include <uv.h>
#include <wv/immortal.h>
#include <wv/loop_delivery.h>
#include <wv/watchers.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/lang.h"
#include "src/listing_array.h"

namespace lang {
namespace {

using Listing = std::vector<KeyboardLanguage>;

// JavaScript thread only, like the watchers, and never destroyed with them.
struct SourcesState {
  std::unique_ptr<platform::SourceWatch> sourceWatch;
  // What the next pass delivers: [] first when the service went away, then
  // a listing asked for now when anything may have changed since.
  bool gonePending = false;
  bool listingPending = false;
};

wv::Immortal<SourcesState> sources;

void OnSourcesEvent(platform::SourcesEvent event);
std::optional<std::string> StartWatching(uv_loop_t* loop);
void StopWatching();
void WantListing();
void RunPass();

// The sources' events and a new watcher's wish wake one pass on the loop's
// thread, outside the call that made them: several come as one pass.
wv::Immortal<wv::LoopDelivery> delivery(RunPass);

wv::Immortal<wv::WatcherSet<Listing>> watchers(
    *delivery,
    wv::WatchPlatform<Listing>{
        .what = "the keyboard input sources",
        .start = StartWatching,
        .stop = StopWatching,
        .listingWanted = WantListing,
        .same = [](const Listing& a, const Listing& b) { return a == b; },
        .toValue = [](v8::Isolate* isolate, const Listing& listing) -> v8::MaybeLocal<v8::Value> {
          return ToListingArray(isolate, listing);
        },
    });

void OnSourcesEvent(platform::SourcesEvent event) {
  if (event == platform::SourcesEvent::kServiceGone) {
    sources->gonePending = true;
    // A listing asked for before would see only the service that is gone.
    sources->listingPending = false;
  } else {
    sources->listingPending = true;
  }
  delivery->Wake();
}

std::optional<std::string> StartWatching(uv_loop_t* loop) {
  sources->sourceWatch = std::make_unique<platform::SourceWatch>(loop, OnSourcesEvent);
  return std::nullopt;
}

void StopWatching() {
  sources->sourceWatch.reset();
  sources->gonePending = false;
  sources->listingPending = false;
}

void WantListing() {
  sources->listingPending = true;
  delivery->Wake();
}

void RunPass() {
  const bool gone = std::exchange(sources->gonePending, false);
  const bool list = std::exchange(sources->listingPending, false);
  if (!watchers->Running()) return;
  if (gone) watchers->Tell({});
  // The listing is asked for only now, after the callbacks of [], so that it
  // sees the service as it is by the time it is delivered. Those callbacks
  // may have stopped every watcher, and the platform's watch with them.
  if (list) {
    watchers->Tell(sources->sourceWatch != nullptr ? ListKeyboardLanguages(*sources->sourceWatch)
                                                   : ListKeyboardLanguages());
  }
}

}  // namespace

v8::MaybeLocal<v8::Function> StartWatcher(v8::Isolate* isolate, v8::Local<v8::Function> callback) {
  return watchers->Start(isolate, callback);
}

}  // namespace lang

#include "watch.h"

#include <node.h>
#include <wv/immortal.h>
#include <wv/records.h>
#include <wv/watchers.h>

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

v8::Local<v8::Value> ToDriveArray(v8::Isolate* isolate, const ResponseList& records) {
  std::vector<const driveInfo*> pointers;
  pointers.reserve(records.size());
  for (const std::unique_ptr<driveInfo>& record : records) pointers.push_back(record.get());
  return wv::ToArray(isolate, pointers, ToDriveObject);
}

void OnWake();

std::optional<std::string> StartWatching(uv_loop_t* loop);

// Never destroyed: process.exit() runs the static destructors while V8
// handles are held.
wv::Immortal<wv::WatcherSet<ResponseList>> watchers(wv::WatchPlatform<ResponseList>{
    .what = "the mounted volumes",
    .start = StartWatching,
    .stop = platform::StopWatchingVolumes,
    // Its first listing comes from the next pass to end.
    .listingWanted = watch::NoteChange,
    .onWake = OnWake,
    // A pass still running hands over nothing, and no change wakes the loop.
    .beforeClose = watch::ClosePasses,
    .same = SameListing,
    .toValue = ToDriveArray,
});

void WakeLoop() { watchers->Wake(); }

std::optional<std::string> StartWatching(uv_loop_t* loop) {
  watch::OpenPasses(WakeLoop);
  return platform::StartWatchingVolumes(loop, watch::NoteChange);
}

void OnWake() {
  std::optional<ResponseList> ended = watch::TakeEndedPass(watchers->Running());
  if (ended) watchers->Tell(std::move(*ended));
}

}  // namespace

void WatchDrives(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Function> stop;
  if (watchers->Start(isolate, info[0].As<v8::Function>()).ToLocal(&stop)) {
    info.GetReturnValue().Set(stop);
  }
}

}  // namespace reader

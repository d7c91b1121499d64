// Changes of the input sources on macOS: the distributed notifications that
// Text Input Sources posts when the selected keyboard source changes and
// when the set of enabled ones does. They are observed on a thread of the
// module that runs its own run loop, so that they arrive in a plain Node
// process too, where nobody runs the main thread's. That thread only signals
// the loop: the listing is made on the JavaScript thread, since Text Input
// Sources may only be called on the main thread.
#include <Carbon/Carbon.h>
#import <Foundation/Foundation.h>
#include <uv.h>

#include <memory>
#include <mutex>

#include <wv/apple.h>
#include <wv/posix/thread.h>

#include "lang.h"
#include "uv_handles.h"

namespace lang {
namespace platform {
namespace {

// Shared by the JavaScript thread and the observing thread; whichever lets go
// last frees it.
struct Observation {
  std::mutex mutex;
  // Null once the watch has ended: nothing is signalled after that.
  uv_async_t* signal = nullptr;
  bool stopping = false;
  // Set by the observing thread while its run loop runs.
  CFRunLoopRef runLoop = nullptr;
  CFRunLoopSourceRef stopSource = nullptr;
};

void OnNotification(CFNotificationCenterRef, void* observer, CFNotificationName, const void*,
                    CFDictionaryRef) {
  auto* observation = static_cast<Observation*>(observer);
  std::lock_guard<std::mutex> lock(observation->mutex);
  if (observation->signal != nullptr) uv_async_send(observation->signal);
}

void StopCurrentRunLoop(void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }

// The observing thread's whole life. The stop source keeps the run loop from
// returning at once for want of a source, and a stop signalled before the
// loop runs is still seen by it.
void Observe(const std::shared_ptr<Observation>& observation) {
  @autoreleasepool {
    CFRunLoopSourceContext context = {};
    context.perform = StopCurrentRunLoop;
    wv::CFOwned<CFRunLoopSourceRef> stopSource(
        CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context));
    if (!stopSource) return;
    CFRunLoopRef runLoop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(runLoop, stopSource.get(), kCFRunLoopDefaultMode);

    CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
    for (CFStringRef name : {kTISNotifySelectedKeyboardInputSourceChanged,
                             kTISNotifyEnabledKeyboardInputSourcesChanged}) {
      CFNotificationCenterAddObserver(center, observation.get(), OnNotification, name, nullptr,
                                      CFNotificationSuspensionBehaviorDeliverImmediately);
    }
    bool stopping;
    {
      std::lock_guard<std::mutex> lock(observation->mutex);
      observation->runLoop = runLoop;
      observation->stopSource = stopSource.get();
      stopping = observation->stopping;
    }
    if (!stopping) CFRunLoopRun();
    CFNotificationCenterRemoveEveryObserver(center, observation.get());
    std::lock_guard<std::mutex> lock(observation->mutex);
    observation->runLoop = nullptr;
    observation->stopSource = nullptr;
  }
}

}  // namespace

struct SourceWatch::State {
  SourcesEventHandler handler;
  // Woken by the observing thread; runs the handler on the loop's thread.
  uv_async_t* signal = nullptr;
  std::shared_ptr<Observation> observation = std::make_shared<Observation>();
};

SourceWatch::SourceWatch(uv_loop_s* loop, SourcesEventHandler handler)
    : state_(std::make_unique<State>()) {
  state_->handler = handler;
  auto* signal = new uv_async_t;
  if (uv_async_init(loop, signal, [](uv_async_t* woken) {
        static_cast<State*>(woken->data)->handler(SourcesEvent::kMayHaveChanged);
      }) != 0) {
    delete signal;
    return;
  }
  signal->data = state_.get();
  uv_unref(reinterpret_cast<uv_handle_t*>(signal));
  state_->signal = signal;
  state_->observation->signal = signal;
  // Without a thread the watchers are told the first listing only.
  wv::StartDetached([observation = state_->observation] { Observe(observation); });
}

SourceWatch::~SourceWatch() {
  if (state_->signal == nullptr) return;
  {
    Observation& observation = *state_->observation;
    std::lock_guard<std::mutex> lock(observation.mutex);
    observation.signal = nullptr;
    observation.stopping = true;
    if (observation.stopSource != nullptr) {
      CFRunLoopSourceSignal(observation.stopSource);
      CFRunLoopWakeUp(observation.runLoop);
    }
  }
  CloseAndFree(state_->signal);
}

}  // namespace platform
}  // namespace lang

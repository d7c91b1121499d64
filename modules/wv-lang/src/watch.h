// Watchers of the keyboard input sources. Each is told the listing once soon
// after it starts, then each time the listing differs from the one it was
// last told, until it is stopped. One platform watch serves them all; it runs
// while at least one watcher does.
#ifndef MODULES_WV_LANG_SRC_WATCH_H_
#define MODULES_WV_LANG_SRC_WATCH_H_

#include <node.h>

namespace lang {

// Starts a watcher that calls `callback` with each listing on the JavaScript
// thread, and gives the function that stops it; empty, with an exception
// pending, when the loop refuses the handle the watchers need.
v8::MaybeLocal<v8::Function> StartWatcher(v8::Isolate* isolate, v8::Local<v8::Function> callback);

}  // namespace lang

#endif  // MODULES_WV_LANG_SRC_WATCH_H_

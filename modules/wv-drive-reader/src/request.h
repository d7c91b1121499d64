// Accepting a readDrives request and delivering its pass's records to the
// request's callback on the JavaScript thread: the V8 edge of the request.
#ifndef MODULES_WV_DRIVE_READER_SRC_REQUEST_H_
#define MODULES_WV_DRIVE_READER_SRC_REQUEST_H_

#include <v8.h>

#include "src/passes.h"

namespace reader {

// The array of drive objects every callback of the module gets; empty only
// while the environment is being torn down.
v8::MaybeLocal<v8::Value> ToDriveArray(v8::Isolate* isolate, const ResponseList& records);

// JavaScript thread: the callback entry's request, accepted unless a request
// is in progress, or the environment has ended; then a pass is started for it.
void ReadDrives(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info);

// JavaScript thread: the promise entry's request, never ignored. Taken at once
// when the module is idle, else held, and started as soon as the requests
// before it have delivered, in the order they came. False when the module
// cannot deliver on this loop at all.
bool ReadDrivesInTurn(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info);

// JavaScript thread, from the delivery's wake: the records of the pass that
// served the request in progress. The request ends.
void DeliverToRequest(const ResponseList& records);

// JavaScript thread, as the environment ends: the request in progress is
// dropped, and no request is accepted again.
void EndRequestWithEnvironment();

}  // namespace reader

#endif  // MODULES_WV_DRIVE_READER_SRC_REQUEST_H_

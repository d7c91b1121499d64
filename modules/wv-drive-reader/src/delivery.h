// The hand-over of a pass's records from its worker thread to the loop's
// thread: the worker appends each record and then signals once; the loop's
// handler takes every record appended. When the environment ends, the
// delivery is closed, and a pass still running delivers nowhere. Nothing
// here touches JavaScript, so the hand-over runs, and is checked for races,
// with libuv and threads alone; request.cc turns what is taken into the
// callback's array.
#ifndef MODULES_WV_DRIVE_READER_SRC_DELIVERY_H_
#define MODULES_WV_DRIVE_READER_SRC_DELIVERY_H_

#include <uv.h>

#include <memory>
#include <mutex>
#include <vector>

#include <wv/immortal.h>

#include "drive_record.h"

namespace reader {

using ResponseList = std::vector<std::unique_ptr<driveInfo>>;

// A detached worker may still append or signal while the process exits, or
// after the environment that loaded the module has ended, so the mutex and
// the list outlive the exit-time destructors, and async is closed only by
// the environment's teardown. Only this unit's functions touch the list.
extern wv::Immortal<std::mutex> asyncMutex;
extern wv::Immortal<ResponseList> responseList;
extern uv_async_t async;

// Loop thread, once: async on loop, with onSignal as its callback. False
// when libuv cannot set it up.
bool OpenDelivery(uv_loop_t* loop, uv_async_cb onSignal);

// Worker thread (or the loop's, for a pass that could not start). Each holds
// asyncMutex only briefly, and does nothing once the delivery is closed.
void AppendRecord(std::unique_ptr<driveInfo> record);
void SignalDelivery();

// Loop thread, from onSignal: the records appended since the last take, in
// their order.
ResponseList TakeRecords();

// Loop thread, when the environment ends, before async is closed: the
// records of a pass still running are dropped, and it appends and signals
// nothing from now on.
void CloseDelivery();

}  // namespace reader

#endif  // MODULES_WV_DRIVE_READER_SRC_DELIVERY_H_

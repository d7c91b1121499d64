// The passes that keep the module's watchers current, one at a time: a
// change of the mounted volumes, noted from any thread, owes one pass; a
// change noted while a pass runs owes one more after it, however many come,
// so a burst costs at most two passes and none is lost. Each pass is the
// enumeration readDrives runs, on a thread of its own, its records handed
// back whole. Apart from readDrives' requests and delivery, which go on as
// before. Nothing here touches JavaScript; watch.cc delivers what is taken.
#ifndef MODULES_WV_DRIVE_READER_SRC_WATCH_PASSES_H_
#define MODULES_WV_DRIVE_READER_SRC_WATCH_PASSES_H_

#include <cstdint>
#include <optional>

#include "delivery.h"

namespace reader::watch {

// Loop thread: from now on, wakeLoop is called, from any thread, when a pass
// has ended or a change was noted, until ClosePasses.
void OpenPasses(void (*wakeLoop)());

// Any thread: the mounted volumes may have changed, so a pass is owed.
void NoteChange();

// Loop thread, once woken: the records of the pass that ended since the
// last call, if one did. Then, while watchers want passes, starts the owed
// one unless one runs; otherwise forgets it.
std::optional<ResponseList> TakeEndedPass(bool wanted);

// The passes started so far, for the test builds.
uint64_t PassesStarted();

// Loop thread, when the environment ends: a pass still running hands over
// nothing, and no change wakes the loop again.
void ClosePasses();

}  // namespace reader::watch

#endif  // MODULES_WV_DRIVE_READER_SRC_WATCH_PASSES_H_

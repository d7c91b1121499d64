#include "watch_passes.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <wv/immortal.h>

#include "platform.h"
#include "reader.h"

namespace reader::watch {

namespace {

// A pass may still run, and a platform thread note a change, while the
// process exits, so the state outlives the exit-time destructors.
struct Passes {
  std::mutex mutex;
  void (*wakeLoop)() = nullptr;
  bool closed = false;
  bool owed = false;
  bool running = false;
  std::optional<ResponseList> ended;
  uint64_t started = 0;
};

wv::Immortal<Passes> passes;

// Under the lock, so that the close cannot come between the test and the
// wake: a wake through a closed handle writes to a loop that may be gone.
void HandOver(ResponseList records) {
  std::lock_guard<std::mutex> lock(passes->mutex);
  passes->running = false;
  if (passes->closed) return;
  passes->ended = std::move(records);
  passes->wakeLoop();
}

// The pass's own thread: the records are its own until the hand-over.
void RunPass() {
  ResponseList records;
  EnumerateVolumes(
      [&records](std::unique_ptr<driveInfo> record) { records.push_back(std::move(record)); });
  HandOver(std::move(records));
}

}  // namespace

void OpenPasses(void (*wakeLoop)()) {
  std::lock_guard<std::mutex> lock(passes->mutex);
  passes->wakeLoop = wakeLoop;
}

void NoteChange() {
  std::lock_guard<std::mutex> lock(passes->mutex);
  if (passes->closed) return;
  passes->owed = true;
  passes->wakeLoop();
}

std::optional<ResponseList> TakeEndedPass(bool wanted) {
  std::optional<ResponseList> ended;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(passes->mutex);
    ended.swap(passes->ended);
    if (!wanted) passes->owed = false;
    start = passes->owed && !passes->running;
    if (start) {
      passes->owed = false;
      passes->running = true;
      ++passes->started;
    }
  }
  // As readDrives does, a pass whose thread cannot start ends with the one
  // record that says why, delivered on a later turn.
  if (start) {
    if (std::optional<std::string> failure = platform::StartDetachedThread(RunPass)) {
      ResponseList records;
      records.push_back(StartFailureRecord(*failure));
      HandOver(std::move(records));
    }
  }
  return ended;
}

uint64_t PassesStarted() {
  std::lock_guard<std::mutex> lock(passes->mutex);
  return passes->started;
}

void ClosePasses() {
  std::lock_guard<std::mutex> lock(passes->mutex);
  passes->closed = true;
  passes->owed = false;
  passes->ended.reset();
}

}  // namespace reader::watch

// The hand-over of speech events from the threads that make them (the
// speaker thread, an engine's callback thread, the JavaScript thread itself)
// to the JavaScript thread, which takes them all at once from its event
// loop. No V8, NAN or Node here.
#ifndef MODULES_WV_SPEECH_SRC_LINUX_EVENT_OUTBOX_H_
#define MODULES_WV_SPEECH_SRC_LINUX_EVENT_OUTBOX_H_

#include <functional>
#include <mutex>
#include <vector>

#include "src/linux/speech_event.h"

namespace speech {

class EventOutbox {
 public:
  // Once, on the JavaScript thread: `signal` tells its loop that events are
  // waiting (uv_async_send). It runs under the outbox's lock, so that Close
  // cannot come between the test and the signal. Events posted before are
  // kept and signalled now.
  void Open(std::function<void()> signal);

  // Any thread. Dropped once the outbox is closed.
  void Post(SpeechEvent event);

  // The JavaScript thread: every event posted since the last take, in order.
  std::vector<SpeechEvent> Take();

  // The JavaScript thread, when its environment ends: what is waiting is
  // dropped, and so is everything posted later; nothing is signalled again.
  void Close();

 private:
  std::mutex mutex_;
  std::vector<SpeechEvent> events_;
  std::function<void()> signal_;
  bool closed_ = false;
};

}  // namespace speech

#endif  // MODULES_WV_SPEECH_SRC_LINUX_EVENT_OUTBOX_H_

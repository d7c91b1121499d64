#include "src/linux/event_outbox.h"

#include <utility>

namespace speech {

void EventOutbox::Open(std::function<void()> signal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  signal_ = std::move(signal);
  if (!events_.empty()) signal_();
}

void EventOutbox::Post(SpeechEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  events_.push_back(std::move(event));
  if (signal_) signal_();
}

std::vector<SpeechEvent> EventOutbox::Take() {
  std::vector<SpeechEvent> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  taken.swap(events_);
  return taken;
}

void EventOutbox::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  signal_ = nullptr;
  events_.clear();
}

}  // namespace speech

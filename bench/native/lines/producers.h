// Producer threads shared by the two line-delivery benchmarks, so that the
// logger bridge and the ThreadSafeFunction module are fed exactly the same
// way. Each thread logs its lines as fast as it can, or one every `paceNs`.
#ifndef BENCH_NATIVE_LINES_PRODUCERS_H_
#define BENCH_NATIVE_LINES_PRODUCERS_H_

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

enum class Text {
  kFixed,     // the same 40-byte line every time
  kSequence,  // "<thread>:<sequence>", to check loss and order
  kStamp,     // steady_clock nanoseconds at the Log call, for latency
};

using Emit = std::function<void(int level, const char* text)>;

inline long long SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Producers {
 public:
  // Joins what is still running: a thread must never outlive the object.
  ~Producers() { Join(); }

  void Start(int threads, long long linesPerThread, Text text, long long paceNs, Emit emit) {
    Join();
    durations_.assign(static_cast<size_t>(threads), 0);
    for (int id = 0; id < threads; ++id) {
      threads_.emplace_back([this, id, linesPerThread, text, paceNs, emit] {
        durations_[static_cast<size_t>(id)] = Run(id, linesPerThread, text, paceNs, emit);
      });
    }
  }

  // The longest time any producer took to log all of its lines, in ns.
  long long Join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    long long longest = 0;
    for (long long duration : durations_) longest = std::max(longest, duration);
    return longest;
  }

 private:
  static long long Run(int id, long long lines, Text text, long long paceNs, const Emit& emit) {
    static const char kFixedLine[] = "speech engine: voice list refreshed (12)";
    char buffer[48];
    const long long start = SteadyNowNs();
    long long due = start;
    for (long long sequence = 0; sequence < lines; ++sequence) {
      if (paceNs > 0) {
        due += paceNs;
        while (SteadyNowNs() < due) {
        }
      }
      switch (text) {
        case Text::kFixed:
          emit(2, kFixedLine);
          break;
        case Text::kSequence:
          std::snprintf(buffer, sizeof(buffer), "%d:%lld", id, sequence);
          emit(id, buffer);
          break;
        case Text::kStamp:
          std::snprintf(buffer, sizeof(buffer), "%lld", SteadyNowNs());
          emit(id, buffer);
          break;
      }
    }
    return SteadyNowNs() - start;
  }

  std::vector<std::thread> threads_;
  std::vector<long long> durations_;
};

inline Text TextFromName(const std::string& name) {
  if (name == "sequence") return Text::kSequence;
  if (name == "stamp") return Text::kStamp;
  return Text::kFixed;
}

}  // namespace bench

#endif  // BENCH_NATIVE_LINES_PRODUCERS_H_

// The logger bridge's queue under ThreadSanitizer: many threads log while the
// event loop drains, the attaching thread logs too, and the environment is
// torn down while threads are still logging. Every line must arrive once,
// each thread's lines in order, and nothing may race.
#include <uv.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cpp/logger/logger.h"
#include "fake_v8.h"

namespace {

constexpr int kThreads = 16;
constexpr int kLines = 20000;
constexpr char kPrefix[] = "(async) ";

struct Tally {
  std::vector<int> next = std::vector<int>(kThreads, 0);
  long delivered = 0;
  long direct = 0;
  long faults = 0;
};

Tally tally;
// Lines of the teardown phase are only counted: their order was shown.
bool countOnly = false;
long countedAfter = 0;

void Record(const std::vector<const fake::JsValue*>& arguments) {
  if (countOnly) {
    ++countedAfter;
    return;
  }
  const int level = static_cast<int>(arguments.at(0)->number);
  const std::string& text = arguments.at(1)->text;
  if (text.rfind(kPrefix, 0) != 0) {
    ++tally.direct;
    return;
  }
  int thread = -1;
  int line = -1;
  if (std::sscanf(text.c_str() + sizeof(kPrefix) - 1, "t%d %d", &thread, &line) != 2 ||
      thread != level || thread < 0 || thread >= kThreads || line != tally.next[thread]) {
    if (++tally.faults <= 10) std::fprintf(stderr, "out of order: %d %s\n", level, text.c_str());
    return;
  }
  ++tally.delivered;
  tally.next[thread] = line + 1;
}

void LogLines(int thread, int lines) {
  for (int j = 0; j < lines; ++j) {
    logger::Log(thread, ("t" + std::to_string(thread) + " " + std::to_string(j)).c_str());
  }
}

// The loop's thread logs on the direct path between drain turns.
void OnTimer(uv_timer_t* timer) {
  logger::Log(-1, "from the JavaScript thread");
  if (tally.delivered + tally.faults == long{kThreads} * kLines) uv_timer_stop(timer);
}

int Fail(const char* what) {
  std::fprintf(stderr, "logger harness: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  fake::Start();
  uv_loop_t* loop = uv_default_loop();
  const fake::JsValue* function = fake::NewFunction(Record);
  {
    fake::CallInfo call({function});
    v8::HandleScope scope(fake::GetIsolate());
    logger::AttachLoggerExport(call.info());
  }
  if (!logger::Initialized()) return Fail("the logger did not attach");

  // Every line once and in order, while the loop drains and its own thread
  // logs on the direct path.
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) threads.emplace_back(LogLines, k, kLines);
  uv_timer_t timer;
  uv_timer_init(loop, &timer);
  uv_timer_start(&timer, OnTimer, 1, 1);
  uv_run(loop, UV_RUN_DEFAULT);
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  if (tally.faults != 0) return Fail("lines out of order");
  for (int k = 0; k < kThreads; ++k) {
    if (tally.next[k] != kLines) return Fail("lines missing");
  }
  if (tally.direct == 0) return Fail("no line on the direct path");

  // Teardown while threads still log: later lines are dropped, none may
  // touch the closed handle.
  countOnly = true;
  std::atomic<bool> stop{false};
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&stop, k] {
      while (!stop.load()) LogLines(k, 100);
    });
  }
  uv_timer_start(
      &timer, [](uv_timer_t* t) { uv_timer_stop(t); }, 20, 0);
  uv_run(loop, UV_RUN_DEFAULT);
  fake::RunCleanupHooks();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  for (std::thread& thread : threads) thread.join();
  uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
  uv_run(loop, UV_RUN_DEFAULT);
  if (!fake::CleanupFinished()) return Fail("the teardown's close did not complete");
  if (uv_loop_close(loop) != 0) return Fail("a handle was left open on the loop");
  std::printf("logger harness: %ld lines from %d threads, each once and in order; %ld direct\n",
              tally.delivered, kThreads, tally.direct);
  return 0;
}

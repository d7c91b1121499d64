// What both C floors need to read /proc/self/mountinfo the way the reader
// does, to time themselves, and to take their options.
#ifndef BENCH_NATIVE_MOUNTINFO_TEXT_H_
#define BENCH_NATIVE_MOUNTINFO_TEXT_H_

#include <stdlib.h>
#include <string.h>
#include <time.h>

static inline long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Mount points escape blank, tab, newline and backslash as \ooo.
static inline void Unescape(char* text) {
  char* out = text;
  for (char* in = text; *in;) {
    if (in[0] == '\\' && in[1] >= '0' && in[1] <= '7' && in[2] >= '0' && in[2] <= '7' &&
        in[3] >= '0' && in[3] <= '7') {
      *out++ = (char)((in[1] - '0') * 64 + (in[2] - '0') * 8 + (in[3] - '0'));
      in += 4;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

// The command line both floors share:
//   [--pause-us N] [--hand-off] <passes> [mountinfo-file] [more...]
struct FloorOptions {
  // How long each pass waits before it starts, untimed: a pass after a
  // pause meets cold caches and sleeping CPUs, as a call made now and then
  // does, where one pass right after another finds them warm.
  long pauseUs;
  // The pass floor only: each pass runs on a thread of its own, kept from
  // pass to pass, and answers this one, as an asynchronous call does.
  int handOff;
  int passes;
  const char* mountinfo;
  // The first argument after the mountinfo file, if there is one.
  int rest;
};

static inline struct FloorOptions ParseFloorOptions(int argc, char** argv) {
  struct FloorOptions options = {0, 0, 100, "/proc/self/mountinfo", 1};
  for (; options.rest < argc; ++options.rest) {
    const char* option = argv[options.rest];
    if (strcmp(option, "--pause-us") == 0 && options.rest + 1 < argc) {
      options.pauseUs = atol(argv[++options.rest]);
    } else if (strcmp(option, "--hand-off") == 0) {
      options.handOff = 1;
    } else {
      break;
    }
  }
  if (options.rest < argc) options.passes = atoi(argv[options.rest++]);
  if (options.rest < argc) options.mountinfo = argv[options.rest++];
  return options;
}

static inline void PauseBeforePass(const struct FloorOptions* options) {
  if (options->pauseUs <= 0) return;
  const struct timespec pause = {options->pauseUs / 1000000, (options->pauseUs % 1000000) * 1000};
  nanosleep(&pause, NULL);
}

#endif  // BENCH_NATIVE_MOUNTINFO_TEXT_H_

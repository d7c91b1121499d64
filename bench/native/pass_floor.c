// The least one drive pass can do on Linux and still never tear a record: it
// reads the mount table, and asks each volume everything through one
// descriptor of its mount point, so that every answer is about one file
// system even while that one is being unmounted: one open(O_PATH), fstatfs()
// for the free space and the read-only flag, one statx() for the device and
// the mount it was reached through, close(). Nothing else is read: no sysfs,
// no label. A volume here is a mount that a block device backs (a major
// number other than 0), but "/", which the reader passes over. Prints one
// JSON object: the nanoseconds of every pass.
//
// With --hand-off each pass is what the least asynchronous call costs: the
// pass runs on a thread kept from pass to pass, woken through a condition,
// and answers through an eventfd this thread waits on in epoll, as a call
// of Node's waits in its loop; timed from the wake to the answer's arrival.
//
//   pass_floor [--pause-us N] [--hand-off] <passes> [mountinfo-file]
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include "mountinfo_text.h"

struct Pass {
  size_t volumes;
  // Volumes whose answer came through their own mount, with free space.
  size_t answered;
};

// 1 when the mount point answered for this very mount and has free space.
static int QueryVolume(const char* mountPoint, unsigned mountId, unsigned major, unsigned minor) {
  const int fd = open(mountPoint, O_PATH | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  struct statfs usage;
  struct statx identity;
  const int asked = fstatfs(fd, &usage) == 0 && statx(fd, "", AT_EMPTY_PATH, 0, &identity) == 0;
  close(fd);
  if (!asked) return 0;
  const int ours = (!(identity.stx_mask & STATX_MNT_ID) || identity.stx_mnt_id == mountId) &&
                   identity.stx_dev_major == major && identity.stx_dev_minor == minor;
  return ours && usage.f_bavail != 0;
}

static int RunPass(struct Pass* pass, const char* mountinfo) {
  FILE* table = fopen(mountinfo, "re");
  if (!table) return -1;
  pass->volumes = 0;
  pass->answered = 0;
  char* line = NULL;
  size_t capacity = 0;
  while (getline(&line, &capacity, table) > 0) {
    unsigned id, major, minor;
    char mountPoint[PATH_MAX];
    if (sscanf(line, "%u %*u %u:%u %*s %4095s", &id, &major, &minor, mountPoint) != 4) continue;
    if (major == 0 || strcmp(mountPoint, "/") == 0) continue;
    Unescape(mountPoint);
    ++pass->volumes;
    pass->answered += (size_t)QueryVolume(mountPoint, id, major, minor);
  }
  free(line);
  fclose(table);
  return 0;
}

// The pass thread of --hand-off and what it shares with the caller.
struct HandOff {
  pthread_mutex_t lock;
  pthread_cond_t wake;
  int asked;
  int answered;  // an eventfd
  int loop;      // an epoll instance watching answered
  const char* mountinfo;
  struct Pass pass;
  int failed;
};

static void* ServePasses(void* argument) {
  struct HandOff* handOff = argument;
  for (;;) {
    pthread_mutex_lock(&handOff->lock);
    while (!handOff->asked) pthread_cond_wait(&handOff->wake, &handOff->lock);
    handOff->asked = 0;
    pthread_mutex_unlock(&handOff->lock);
    handOff->failed = RunPass(&handOff->pass, handOff->mountinfo);
    const uint64_t one = 1;
    if (write(handOff->answered, &one, sizeof(one)) != sizeof(one)) abort();
  }
  return NULL;
}

static int StartHandOff(struct HandOff* handOff, const char* mountinfo) {
  pthread_mutex_init(&handOff->lock, NULL);
  pthread_cond_init(&handOff->wake, NULL);
  handOff->asked = 0;
  handOff->mountinfo = mountinfo;
  handOff->answered = eventfd(0, EFD_CLOEXEC);
  handOff->loop = epoll_create1(EPOLL_CLOEXEC);
  struct epoll_event readable = {.events = EPOLLIN};
  pthread_t thread;
  if (handOff->answered < 0 || handOff->loop < 0 ||
      epoll_ctl(handOff->loop, EPOLL_CTL_ADD, handOff->answered, &readable) != 0) {
    return -1;
  }
  return pthread_create(&thread, NULL, ServePasses, handOff) == 0 ? 0 : -1;
}

static int RunHandedOffPass(struct HandOff* handOff) {
  pthread_mutex_lock(&handOff->lock);
  handOff->asked = 1;
  pthread_mutex_unlock(&handOff->lock);
  pthread_cond_signal(&handOff->wake);
  struct epoll_event event;
  while (epoll_wait(handOff->loop, &event, 1, -1) != 1) {
  }
  uint64_t count;
  if (read(handOff->answered, &count, sizeof(count)) != sizeof(count)) return -1;
  return handOff->failed;
}

int main(int argc, char** argv) {
  const struct FloorOptions options = ParseFloorOptions(argc, argv);
  const char* mountinfo = options.mountinfo;
  static struct HandOff handOff;
  struct Pass* pass = &handOff.pass;
  if (options.handOff && StartHandOff(&handOff, mountinfo) != 0) {
    perror("pass_floor: cannot start the pass thread");
    return 1;
  }
  printf("{\"passes\":[");
  for (int i = 0; i < options.passes; ++i) {
    PauseBeforePass(&options);
    const long long start = NowNs();
    if ((options.handOff ? RunHandedOffPass(&handOff) : RunPass(pass, mountinfo)) != 0) {
      fprintf(stderr, "cannot read %s\n", mountinfo);
      return 1;
    }
    printf("%s%lld", i ? "," : "", NowNs() - start);
  }
  printf("],\"volumes\":%zu,\"answered\":%zu}\n", pass->volumes, pass->answered);
  return 0;
}

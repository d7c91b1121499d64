// mount_now mount SOURCE TARGET FSTYPE | mount_now umount TARGET
// Makes the one mount(2) or umount2(2) call and prints, in nanoseconds on
// the monotonic clock (the one libuv's uv_hrtime and Node's
// process.hrtime read), when the call was made and when it returned: what a
// watcher's delay is measured from. The kernel announces the change inside
// the call, so a watcher may list it before the caller is back.
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <time.h>

int main(int argc, char** argv) {
  int result = -1;
  struct timespec called;
  clock_gettime(CLOCK_MONOTONIC, &called);
  if (argc == 5 && strcmp(argv[1], "mount") == 0) {
    result = mount(argv[2], argv[3], argv[4], 0, NULL);
  } else if (argc == 3 && strcmp(argv[1], "umount") == 0) {
    result = umount2(argv[2], 0);
  } else {
    fprintf(stderr, "usage: mount_now mount SOURCE TARGET FSTYPE | mount_now umount TARGET\n");
    return 2;
  }
  struct timespec returned;
  clock_gettime(CLOCK_MONOTONIC, &returned);
  if (result != 0) {
    perror(argv[1]);
    return 1;
  }
  printf("%lld %lld\n", (long long)called.tv_sec * 1000000000LL + called.tv_nsec,
         (long long)returned.tv_sec * 1000000000LL + returned.tv_nsec);
  return 0;
}

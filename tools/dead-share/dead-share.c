// A FUSE file system whose statfs never answers: what a dead network share
// looks like to statvfs(2). Everything else answers, so the mount itself
// succeeds and shows up in mountinfo. Used only by the tests.
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int dead_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  memset(st, 0, sizeof(*st));
  if (strcmp(path, "/") != 0) return -ENOENT;
  st->st_mode = S_IFDIR | 0755;
  st->st_nlink = 2;
  return 0;
}

static int dead_statfs(const char* path, struct statvfs* st) {
  (void)path;
  (void)st;
  for (;;) pause();
  return 0;
}

static const struct fuse_operations operations = {
    .getattr = dead_getattr,
    .statfs = dead_statfs,
};

int main(int argc, char* argv[]) { return fuse_main(argc, argv, &operations, NULL); }

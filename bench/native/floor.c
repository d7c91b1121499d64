// The floor for one drive pass on Linux: what the machine costs when nothing
// but the work itself is done. One pass reads the mount table, statvfs()s
// every mount and reads each block device's sysfs facts (removable, ro, the
// bus path) once. Prints one JSON object: the nanoseconds of every pass.
//
//   floor [--pause-us N] <passes> [mountinfo-file] [sys-root]
#define _GNU_SOURCE
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <time.h>

#include "mountinfo_text.h"

enum { kMaxDevices = 4096 };

struct DeviceFacts {
  unsigned major, minor;
  int removable, readonly, usb;
};

struct Pass {
  struct DeviceFacts devices[kMaxDevices];
  size_t deviceCount;
  size_t mounts;
  size_t reported;  // mounts with a block device and free space
};

// A name of a few letters appended to a real path always fits PATH_MAX + 32.
static int ReadFlag(const char* folder, const char* name) {
  char path[PATH_MAX + 32];
  snprintf(path, sizeof(path), "%s/%s", folder, name);
  FILE* file = fopen(path, "re");
  if (!file) return 0;
  int value = fgetc(file) == '1';
  fclose(file);
  return value;
}

static void ReadDeviceFacts(const char* sysRoot, struct DeviceFacts* facts) {
  char link[PATH_MAX], device[PATH_MAX], partition[PATH_MAX + 32];
  snprintf(link, sizeof(link), "%s/dev/block/%u:%u", sysRoot, facts->major, facts->minor);
  if (!realpath(link, device)) return;
  snprintf(partition, sizeof(partition), "%s/partition", device);
  FILE* marker = fopen(partition, "re");
  if (marker) {
    // A partition's removable flag is its disk's: one folder up.
    fclose(marker);
    char* slash = strrchr(device, '/');
    if (slash) *slash = '\0';
  }
  facts->removable = ReadFlag(device, "removable");
  facts->readonly = ReadFlag(device, "ro");
  facts->usb = strstr(device, "/usb") != NULL;
}

static const struct DeviceFacts* FactsOf(struct Pass* pass, const char* sysRoot, unsigned major,
                                         unsigned minor) {
  for (size_t i = 0; i < pass->deviceCount; ++i) {
    if (pass->devices[i].major == major && pass->devices[i].minor == minor) {
      return &pass->devices[i];
    }
  }
  if (pass->deviceCount == kMaxDevices) return NULL;
  struct DeviceFacts* facts = &pass->devices[pass->deviceCount++];
  memset(facts, 0, sizeof(*facts));
  facts->major = major;
  facts->minor = minor;
  ReadDeviceFacts(sysRoot, facts);
  return facts;
}

// Network shares are left out: a dead one blocks statvfs() for good, and a
// process stuck in it cannot even be killed.
static int IsNetworkFileSystem(const char* type) {
  static const char* const kNetwork[] = {"nfs",  "nfs4", "cifs",       "smb3", "smbfs",
                                         "ceph", "9p",   "fuse.sshfs", NULL};
  for (const char* const* network = kNetwork; *network; ++network) {
    if (strcmp(type, *network) == 0) return 1;
  }
  return 0;
}

static int RunPass(struct Pass* pass, const char* mountinfo, const char* sysRoot) {
  FILE* table = fopen(mountinfo, "re");
  if (!table) return -1;
  pass->deviceCount = 0;
  pass->mounts = 0;
  pass->reported = 0;
  char* line = NULL;
  size_t capacity = 0;
  while (getline(&line, &capacity, table) > 0) {
    unsigned major, minor;
    char mountPoint[PATH_MAX];
    if (sscanf(line, "%*u %*u %u:%u %*s %4095s", &major, &minor, mountPoint) != 3) continue;
    const char* separator = strstr(line, " - ");
    char type[64] = "";
    if (separator) sscanf(separator + 3, "%63s", type);
    if (IsNetworkFileSystem(type)) continue;
    Unescape(mountPoint);
    ++pass->mounts;
    struct statvfs usage;
    if (statvfs(mountPoint, &usage) != 0 || usage.f_bavail == 0) continue;
    if (major == 0) continue;  // no block device behind it
    if (FactsOf(pass, sysRoot, major, minor)) ++pass->reported;
  }
  free(line);
  fclose(table);
  return 0;
}

int main(int argc, char** argv) {
  const struct FloorOptions options = ParseFloorOptions(argc, argv);
  const char* mountinfo = options.mountinfo;
  const char* sysRoot = options.rest < argc ? argv[options.rest] : "/sys";
  static struct Pass pass;
  printf("{\"passes\":[");
  for (int i = 0; i < options.passes; ++i) {
    PauseBeforePass(&options);
    const long long start = NowNs();
    if (RunPass(&pass, mountinfo, sysRoot) != 0) {
      fprintf(stderr, "cannot read %s\n", mountinfo);
      return 1;
    }
    printf("%s%lld", i ? "," : "", NowNs() - start);
  }
  printf("],\"mounts\":%zu,\"reported\":%zu}\n", pass.mounts, pass.reported);
  return 0;
}

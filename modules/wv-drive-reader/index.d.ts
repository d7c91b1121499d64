/**
 * One mounted volume. Every object carries all nine properties, in this
 * order; a property whose fact was not reached keeps its default ("", 0 or
 * false).
 */
export interface Drive {
  /** Mount path of the volume. */
  path: string;
  /**
   * Device node of the whole disk that holds the volume ("/dev/disk2" for
   * disk2s1 on macOS, "/dev/sdb" for sdb1 on Linux); "" when the system names
   * no disk, as for a network share (on Linux also a FUSE volume on no disk).
   */
  device: string;
  /** The volume's name (its label), not a free-text description. */
  description: string;
  /** Free space in bytes available to the user (not the capacity). */
  size: number;
  /** The volume is mounted read-only. */
  readonly: boolean;
  /** The volume (on Linux: its whole disk) is removable. */
  removable: boolean;
  /** The disk is attached over USB. */
  usb: boolean;
  /** This is an error record: a fact of the volume could not be read. */
  hasError: boolean;
  /** Why the record is incomplete; "" unless hasError. */
  error: string;
}

/**
 * Lists the mounted volumes on a worker thread and returns at once. `callback`
 * is called once, later, on the JavaScript thread, with one Drive per
 * reported volume in the system's order. The root volume, volumes with no
 * free space and hidden or pseudo file systems are not reported; a volume
 * whose facts cannot be read is reported as an error record.
 *
 * One request at a time: a call made while a request is in progress,
 * including one made inside `callback` (or inside an 'uncaughtException'
 * handler for a throw from it), is ignored and its callback never called.
 * Work that `callback` queues (a promise continuation, process.nextTick)
 * runs right after it, when the request has already ended, so it may start
 * the next one, unless a promise of "wv-drive-reader/promises" was asked for
 * meanwhile: its pass starts right after `callback` returns, ahead of that
 * work. A request in progress keeps the process (the environment that loaded
 * the module) alive; an idle module does not. When that environment ends
 * with a request in progress (a worker terminated, `process.exit()`),
 * `callback` is never called.
 *
 * A throw from `callback` goes to process.on('uncaughtException'), and the
 * module stays usable.
 *
 * A request of "wv-drive-reader/promises" in progress, or waiting for its
 * turn behind one of this entry's, counts as in progress here too. For a
 * promise that no overlapping call can leave unsettled, use `readDrives` of
 * "wv-drive-reader/promises".
 *
 * @throws {TypeError} "Wrong number of arguments" when called without an
 *   argument, "Expected first argument to be function" when the first
 *   argument is not a function. Arguments after the first are ignored.
 */
export function readDrives(callback: (drives: Drive[]) => void): void;

/**
 * Watches the mounted volumes and returns at once with the function that
 * stops this watcher. `callback` is called on the JavaScript thread with the
 * same array `readDrives` gives: once soon after the start, with the
 * volumes mounted then, and after that whenever the mount table changes in a
 * way that changes the list (a volume mounted, unmounted, remounted
 * read-only or read-write, moved). A list equal to the one last given to
 * this watcher is not given again; free space changing alone is no change.
 *
 * The module makes one pass over the volumes at a time for all its watchers:
 * changes that come while a pass runs are read by one more pass after it,
 * however many they are, so a burst of changes costs at most two passes, and
 * once the burst is over the last list given is the mount table at rest.
 * Each pass is `readDrives`' enumeration (its 5 s bound on a dead share
 * included), on the module's pass thread. `readDrives` keeps working as
 * before while watchers run: their passes are not its requests, and its
 * one-request rule does not hold them back. A request starts its pass at
 * once, and when the watchers are owed a pass and none of theirs runs, that
 * same pass serves them too, so a change noticed as a request comes costs
 * one pass, not two.
 *
 * Several watchers may run at once, each stopped by its own `stop`. After
 * `stop()` (also from inside `callback`) its callback is never called
 * again; a second `stop()` does nothing. A running watcher keeps the process
 * alive, as `fs.watch` does; when the last one stops nothing is left that
 * does. The end of the environment (a worker terminated) stops every
 * watcher. A watcher that nothing changes costs no CPU: no timer, no polling
 * and no thread but the module's pass thread, which waits (Linux: the
 * kernel's priority event on /proc/self/mountinfo; macOS: DiskArbitration's
 * disk, volume-path and volume-name callbacks).
 *
 * A throw from `callback` goes to process.on('uncaughtException'); the
 * watcher goes on, and the other watchers get the same list. A pass whose
 * thread cannot be started gives the same one error record as `readDrives`;
 * the next change tries again.
 *
 * @returns the watcher's `stop` function; it ignores its arguments.
 * @throws {TypeError} "Wrong number of arguments" when called without an
 *   argument, "Expected first argument to be function" when the first
 *   argument is not a function. Arguments after the first are ignored.
 * @throws {Error} "Could not watch the mounted volumes: …" when the system
 *   gives no way to watch them (Linux: /proc/self/mountinfo cannot be opened).
 */
export function watchDrives(callback: (drives: Drive[]) => void): () => void;

/** One mount of the system's table, as the listing's rules judge it. */
export interface MountVerdict {
  /** Mount path, as in Drive.path. */
  path: string;
  /** The file-system type the mount table names ("ext4", "nfs4", "fuse.sshfs"). */
  type: string;
  /** The mount's source as the table names it ("/dev/sdb1", "server:/export"). */
  source: string;
  /**
   * Why the listing passes the mount over: "the root volume", "a bind mount
   * of the folder /srv/exam of its file system", "neither a block device
   * backs it nor is it a network share", "hidden under the later mount at
   * /media/stick"; "" for a volume whose free space a pass asks for (it is
   * listed unless it has none, or goes while the pass runs).
   */
  passedOver: string;
  /**
   * For a volume: its query runs in a helper process and waits at most 5 s
   * (network shares, FUSE, virtiofs, gfs2, ocfs2, and what lies under them).
   */
  bounded: boolean;
}

/** What an empty listing means on this system, and every mount's verdict. */
export interface DriveListingStatus {
  /**
   * Why readDrives() gives [] here, when it does, for a support engineer.
   * Linux: "only the root volume and pseudo file systems are mounted" (with
   * "bind mounts of folders (…)" and "volumes hidden under later mounts (…)"
   * among them where there are some, naming their mount points: "only the
   * root volume, pseudo file systems and bind mounts of folders (/mnt/exam)
   * are mounted"), "no free space: every volume but the root volume has none
   * (…)" naming the volumes a pass asks, "no mount table: /proc/self/mountinfo
   * could not be read". macOS: "no visible local mounted volume but the root
   * volume has free space".
   */
  reason: string;
  /** Linux: every mount of /proc/self/mountinfo in file order; macOS: []. */
  mounts: MountVerdict[];
}

/**
 * Reads the mount table afresh and judges each mount by the rules of a
 * readDrives pass, on the calling thread and at once: it asks no file system
 * for its free space, so no dead share can hold it, and it neither waits for
 * nor starts a pass.
 * Never throws; arguments are ignored.
 */
export function driveListingStatus(): DriveListingStatus;

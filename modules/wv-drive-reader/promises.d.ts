import type { Drive } from './index';

export type { Drive } from './index';

/**
 * The mounted volumes, as `readDrives` of the callback entry lists them, as
 * a promise that resolves with one Drive per reported volume. It never
 * rejects: a volume whose facts cannot be read is an error record.
 *
 * No call is dropped, whichever entry else asks the module. The module takes
 * one request at a time, so calls made while a pass of this entry runs are
 * not sent on: they wait together for one pass that starts once the running
 * one has delivered, and share its listing (the same array), so a burst of
 * overlapping calls costs at most two passes. A call made while a request of
 * the callback entry is in progress waits for that request to deliver (its
 * callback is called as usual), and then gets a pass of its own, started
 * right after that callback returns; it never settles with the pass that was
 * already running, whose listing may predate the call. Every promise so
 * resolves with a listing read after it was asked for, and settles whatever
 * else calls the module: an ES module that awaits one never ends with Node's
 * exit code 13 (unsettled top-level await).
 *
 * The callback entry keeps its rule: its `readDrives` called while a pass of
 * this entry runs, or waits for its turn, is ignored like any overlapping
 * call.
 *
 * @throws (as a rejection) an Error only when the module cannot set up its
 *   delivery on this event loop, which a running Node never refuses.
 */
export function readDrives(): Promise<Drive[]>;

/**
 * The listings of `watchDrives` of the callback entry as an async iterable,
 * as `watch` of fs/promises is to fs.watch:
 *
 *     for await (const drives of watchDrives()) { ... }
 *
 * The watcher starts with the first `next()` (an iterable that is never
 * iterated watches nothing) and stops with `return()`, that is when the loop
 * is left (`break`, `return`, a throw). Each listing is the whole of the
 * mounted volumes: a consumer slower than the changes is given the latest
 * listing it has not had, not each one in between. While the loop waits,
 * the watcher keeps the process alive. Unlike `readDrives` of this entry, it
 * does not share the module with the callback entry's requests: watchers and
 * `readDrives` calls of either entry run side by side.
 */
export function watchDrives(): AsyncIterableIterator<Drive[]>;

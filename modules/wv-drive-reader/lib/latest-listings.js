'use strict';

// An async iterable face over watchDrives(callback), as fs/promises' watch is
// over fs.watch. The watcher starts with the first next() and stops with
// return() (a `break` out of `for await`). Each listing is the whole of the
// mounted volumes, so a consumer slower than the changes is given the latest
// one it has not had, not each one in between.
function latestListings(startWatcher) {
  return function watchDrives() {
    let stop = null;
    let ended = false;
    let latest = null;
    const waiting = [];

    function listed(drives) {
      if (waiting.length) waiting.shift()({ done: false, value: drives });
      else latest = drives;
    }

    return {
      [Symbol.asyncIterator]() {
        return this;
      },
      next() {
        if (ended) return Promise.resolve({ done: true, value: undefined });
        stop ??= startWatcher(listed);
        if (latest !== null) {
          const value = latest;
          latest = null;
          return Promise.resolve({ done: false, value });
        }
        return new Promise((resolve) => waiting.push(resolve));
      },
      return() {
        ended = true;
        if (stop) stop();
        latest = null;
        for (const resolve of waiting.splice(0)) resolve({ done: true, value: undefined });
        return Promise.resolve({ done: true, value: undefined });
      },
    };
  };
}

module.exports = { latestListings };

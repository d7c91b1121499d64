'use strict';

// A promise face over a one-request-at-a-time readDrives(callback), which
// ignores a call made while a request is in progress. Calls made while a pass
// runs are not sent on: they wait together for one pass that starts once the
// running one has delivered, and share its listing. Every promise so gets a
// listing read after it was asked for, and a burst of calls costs at most two
// passes.
function sharedPasses(requestDrives) {
  // The pass asked of the module (or about to be), and the one after it.
  let running = null;
  let waiting = null;

  function newPass() {
    const pass = {};
    pass.promise = new Promise((resolve) => {
      pass.resolve = resolve;
    });
    return pass;
  }

  function send(pass) {
    requestDrives((drives) => {
      pass.resolve(drives);
      running = waiting;
      waiting = null;
      // A call inside the callback would be ignored; the next pass is asked
      // for right after it, when the module is idle again.
      if (running !== null) process.nextTick(send, running);
    });
  }

  return function readDrives() {
    if (running === null) {
      running = newPass();
      send(running);
      return running.promise;
    }
    waiting ??= newPass();
    return waiting.promise;
  };
}

module.exports = { sharedPasses };

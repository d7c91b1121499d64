'use strict';

// A section runs in a process of its own (a module's state, such as an
// attached logger, lasts for the process) and answers with one JSON line on
// standard output. It exits when done: a peer's child process stuck on a
// dead mount must not keep it alive.
function runSection(run) {
  run(process.argv.slice(2))
    .then((result) => {
      process.stdout.write(`${JSON.stringify(result)}\n`, () => process.exit(0));
    })
    .catch((error) => {
      process.stdout.write(`${JSON.stringify({ error: error.stack || String(error) })}\n`, () =>
        process.exit(1)
      );
    });
}

// A module of ours, or why it cannot be had.
function loadModule(load) {
  try {
    return { module: load() };
  } catch (error) {
    return { missing: error.message.split('\n')[0] };
  }
}

module.exports = { runSection, loadModule };

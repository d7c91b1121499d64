'use strict';

// The rows of the real volumes' section: readDrives at each size against the
// C floors and every peer of the same round, and per volume: the cost each
// added volume brings, from the machine's own mounts to the largest size. The
// old floor (statvfs each mount, sysfs once) is held to 1.5x; the pass floor,
// the least a pass that never tears a record does, to 1.25x. The pass floor
// made as an asynchronous call is not a goal: it shows what of readDrives is
// the two thread hand-offs that any asynchronous call pays.
const format = require('./format');

const { ms, us, judged } = format;
const times = (value) => format.times(value, 2);

const kFloorGoal = 1.5;
const kPassFloorGoal = 1.25;

function volumeRows(answer) {
  const group = 'volumes';
  const row = (name, summary, goal, verdict) => ({
    group,
    name,
    median: summary ? ms(summary.median) : '',
    p95: summary ? ms(summary.p95) : '',
    gap: '-',
    goal,
    verdict,
  });
  if (!answer || answer.error) {
    return [row('real volumes', null, '-', `not measured: ${answer ? answer.error : 'no answer'}`)];
  }
  const rows = [];
  const [base, ...sizes] = answer.sizes;
  for (const size of answer.sizes) {
    const { readDrives, floor, passFloor, passFloorAsync, ...peers } = size.rows;
    const label = size === base ? 'no volumes added' : `${size.count} loop volumes`;
    const ratio = readDrives.ms.median / floor.ms.median;
    const passRatio = readDrives.ms.median / passFloor.ms.median;
    const asyncRatio = readDrives.ms.median / passFloorAsync.ms.median;
    const fastestPeer = Object.values(peers).reduce((best, peer) => (!best || peer.ms.median < best.ms.median ? peer : best), null);
    const ahead = fastestPeer.ms.median / readDrives.ms.median;
    const figure =
      `${times(ratio)} the floor, ${times(passRatio)} the pass floor, ${times(asyncRatio)} the pass floor as an asynchronous call; ` +
      `${times(ahead)} faster than the fastest peer, ${fastestPeer.name}`;
    let verdict = figure;
    if (size.wrong) verdict = `WRONG: ${size.wrong}`;
    else if (size !== base) verdict = judged(ratio <= kFloorGoal && passRatio <= kPassFloorGoal && ahead > 1, figure);
    const goal = size === base ? 'reported' : `<= ${kFloorGoal}x floor, <= ${kPassFloorGoal}x pass floor, < every peer`;
    rows.push(row(`readDrives, ${label}`, readDrives.ms, goal, verdict));
    rows.push(row(`  C floor, ${label}`, floor.ms, 'floor', `${floor.ms.runs} passes`));
    rows.push(row(`  C pass floor, ${label}`, passFloor.ms, 'floor', `${passFloor.ms.runs} passes`));
    const handOff = passFloorAsync.ms.median / passFloor.ms.median;
    rows.push(
      row(`  C pass floor as an asynchronous call, ${label}`, passFloorAsync.ms, 'shown', `${passFloorAsync.ms.runs} passes, ${times(handOff)} the pass floor`)
    );
    for (const peer of Object.values(peers)) {
      rows.push(row(`  ${peer.name}, ${label}`, peer.ms, 'peer', `readDrives ${times(peer.ms.median / readDrives.ms.median)} faster`));
    }
  }
  const largest = sizes[sizes.length - 1];
  if (largest) {
    const perVolume = (key) => ((largest.rows[key].ms.median - base.rows[key].ms.median) * 1000) / largest.count;
    const ours = perVolume('readDrives');
    const floor = perVolume('floor');
    const passFloor = perVolume('passFloor');
    const notPeers = ['readDrives', 'floor', 'passFloor', 'passFloorAsync'];
    const peers = Object.keys(largest.rows)
      .filter((key) => !notPeers.includes(key))
      .map((key) => `${largest.rows[key].name} ${us(perVolume(key))}`);
    const figure = `${times(ours / floor)} the floor's ${us(floor)}, ${times(ours / passFloor)} the pass floor's ${us(passFloor)}`;
    rows.push({
      group,
      name: `per volume, no volumes added to ${largest.count}`,
      median: us(ours),
      p95: '',
      gap: '',
      goal: `<= ${kFloorGoal}x floor, <= ${kPassFloorGoal}x pass floor per volume`,
      verdict: `${judged(ours <= kFloorGoal * floor && ours <= kPassFloorGoal * passFloor, figure)}; ${peers.join(', ')}`,
    });
  }
  return rows;
}

module.exports = { volumeRows };

#!/bin/sh
# Builds the three threaded cores with ThreadSanitizer, each with the units the
# modules build, and runs them. Any report fails the run.
#   - The logger bridge's queue (wv-speech cpp/logger/line_queue.cc), which
#     includes no V8, NAN or Node header: built with libuv and real threads
#     alone, no V8 or Node include folder given.
#   - The drive reader's passes, the hand-over of their records and its Linux
#     provider (none of them includes a V8, NAN or Node header), with libuv
#     and real threads alone, the harness in the V8 edge's place.
#   - The Linux speech core: its queue, speaker thread and event outbox.
# All three hand over through the frame's mailbox (wv/loop_mailbox.h). Then
# every lock of the mailbox is removed in turn, one copy of the header each,
# every harness rebuilt against it, and ThreadSanitizer must report a data
# race in each harness that reaches that lock's section from two threads at
# once: a lock no harness needs is one no harness tests.
#   tools/tsan/run.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
modules=$repo/modules
# A folder of this run's own, so that runs from two checkouts at once keep
# apart; removed at the end unless it was given.
if [ -n "${WV_TSAN_WORK:-}" ]; then
  work=$WV_TSAN_WORK
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/wv-tsan.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
cxx=${CXX_TSAN:-clang++}
frame_include=$modules/wv-native-frame/include
mailbox=$frame_include/wv/loop_mailbox.h

tsan_flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=thread -fno-strict-aliasing
  -Wall -Wextra"

# The drive reader's sources as its Linux fixture build lists them, without
# the V8 edge (the JavaScript bindings, the request, the watchers, the
# delivery to them) and the fixture's own provider: the harness stands in
# for all of them.
drive_sources=$(python3 - "$repo/tools" "$modules/wv-drive-reader" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import gyp_sources
module = sys.argv[2]
gyp = gyp_sources.read(module + '/binding.gyp')
for condition in gyp.get('conditions', []):
    for target in condition[1].get('targets', []):
        if target['target_name'] == 'wv_drive_reader_fixture':
            skip = {'src/bindings.cc', 'src/request.cc', 'src/scripted/reader_linux_fixture.cc',
                    'src/watch.cc', 'src/pass_delivery.cc'}
            sources = gyp_sources.expanded(target['sources'], gyp_sources.variables_of(module))
            print(' '.join(s for s in sources if s not in skip))
PY
)
[ -n "$drive_sources" ] || { echo "tsan: no fixture target in the drive reader's binding.gyp" >&2; exit 1; }

mkdir -p "$work"
speech=$modules/wv-speech
drive=$modules/wv-drive-reader
drive_units=$(cd "$drive" && for source in $drive_sources; do printf '%s ' "$drive/$source"; done)
speech_units="$speech/src/linux/core/speech_core.cc $speech/src/linux/core/voice_choice.cc
  $speech/src/linux/core/engine_choice.cc $speech/src/linux/core/utf16_offsets.cc"

# build_harnesses FOLDER INCLUDE: the three harnesses into FOLDER, with the
# frame's headers looked for in INCLUDE first.
build_harnesses() {
  mkdir -p "$1"
  # shellcheck disable=SC2086 # word splitting of the flag and unit lists is meant
  $cxx $tsan_flags -I"$2" -I"$frame_include" -I"$speech" -o "$1/logger_harness" \
    "$here/logger_harness.cc" "$speech/cpp/logger/line_queue.cc" -luv
  # shellcheck disable=SC2086
  $cxx $tsan_flags -I"$2" -I"$frame_include" -I"$drive" -o "$1/drive_harness" \
    "$here/drive_harness.cc" $drive_units -luv -ldl
  # shellcheck disable=SC2086
  $cxx $tsan_flags -I"$2" -I"$frame_include" -I"$speech" -o "$1/speech_harness" \
    "$here/speech_harness.cc" $speech_units -luv
}

build_harnesses "$work" "$frame_include"

# The drive reader's bounded queries run in its helper program, found next to
# the code that starts it: here, next to the harness.
$cxx -std=c++20 -O1 -Wall -Wextra -I"$frame_include" -I"$drive" -o "$work/wv_statfs_query" \
  "$drive/src/linux/statfs_query_main.cc"

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

"$work/logger_harness"
"$work/drive_harness"
"$work/drive_harness" empty
"$work/speech_harness"

# The mailbox's locks, each removed in turn: lock_count FILE; without_lock
# FILE N prints FILE without its Nth lock; lock_function FILE N names the
# member function that lock is in; reported STATUS LOG: that run reported a
# data race.
export LOCK_LINE='std::lock_guard<std::mutex> lock\(mutex_\);'
lock_count() { grep -cE "$LOCK_LINE" "$1" || true; }
without_lock() {
  awk -v lock="$2" '$0 ~ ENVIRON["LOCK_LINE"] && ++seen == lock { next } { print }' "$1"
}
lock_function() {
  awk -v lock="$2" '/^  [A-Za-z].*\) \{$/ { name = $0 }
    $0 ~ ENVIRON["LOCK_LINE"] && ++seen == lock {
      sub(/\(.*/, "", name); n = split(name, words, " "); print words[n]; exit }' "$1"
}
reported() { [ "$1" -eq 66 ] && grep -q 'WARNING: ThreadSanitizer: data race' "$2"; }

# Which harness shows which lock gone. The logger's threads post, the loop
# takes, and the close comes while they post: every lock. The drive's pass
# hands over while the teardown closes; its take is not among them: the
# loop takes only once the pass has posted, its last act, and the wake (an
# eventfd that ThreadSanitizer sees written and read) already orders the post
# before the take, so no run could report that lock gone. The speech core's
# speaker and engine threads post at once; their posts and the take on the
# harness's thread are ordered by the core's own lock, which both sides take
# around them, and nothing there closes while they post.
shows() {
  case "$1:$2" in
    logger:*) return 0 ;;
    drive:Post | drive:Close) return 0 ;;
    speech:Post) return 0 ;;
  esac
  return 1
}

# run_without HARNESS FOLDER LOG: the harness of FOLDER, with the drive's two
# last passes (with records, with none) each given a run, each run made up to
# three times; true when a run reported a race. ThreadSanitizer keeps a short
# history of each word's accesses, so on a busy machine one run may miss the
# race the removed lock lets in, or crash on the memory it corrupts before
# the report: one run that shows it is the proof asked for.
run_without() {
  for mode in records empty; do
    for _ in 1 2 3; do
      status=0
      case "$1" in
        drive) "$2/drive_harness" "$mode" >"$3" 2>&1 || status=$? ;;
        *) "$2/$1_harness" >"$3" 2>&1 || status=$? ;;
      esac
      if reported "$status" "$3"; then return 0; fi
    done
    [ "$1" = drive ] || break
  done
  tail -n 20 "$3" >&2
  return 1
}

locks=$(lock_count "$mailbox")
[ "$locks" -gt 0 ] || { echo "tsan: no lock found in $mailbox" >&2; exit 1; }
lock=1
while [ "$lock" -le "$locks" ]; do
  where=$(lock_function "$mailbox" "$lock")
  unlocked=$work/without_lock_$lock
  mkdir -p "$unlocked/include/wv"
  without_lock "$mailbox" "$lock" >"$unlocked/include/wv/loop_mailbox.h"
  build_harnesses "$unlocked" "$unlocked/include"
  cp "$work/wv_statfs_query" "$unlocked/"
  shown=0
  for harness in logger drive speech; do
    shows "$harness" "$where" || continue
    if ! run_without "$harness" "$unlocked" "$unlocked/$harness.log"; then
      echo "tsan: without the lock in $where of loop_mailbox.h, the $harness harness reported no race" >&2
      exit 1
    fi
    echo "tsan: without the lock in $where of loop_mailbox.h, the $harness harness reports a data race"
    shown=$((shown + 1))
  done
  [ "$shown" -gt 0 ] || { echo "tsan: no harness shows the lock in $where of loop_mailbox.h" >&2; exit 1; }
  lock=$((lock + 1))
done

#!/bin/sh
# Builds the two threaded paths with ThreadSanitizer, each with the units the
# modules build (the logger bridge; the drive reader's request, pass and
# Linux provider) linked against libuv and a stand-in for the V8 and Node
# calls they make, and runs them. Any report fails the run.
#   tools/tsan/run.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
modules=$repo/modules
work=${WV_TSAN_WORK:-${TMPDIR:-/tmp}/wv-tsan}
cxx=${CXX_TSAN:-clang++}
node_include=$(node -p "require('path').join(process.execPath, '..', '..', 'include', 'node')")
[ -f "$node_include/node.h" ] || node_include=/usr/include/node
nan_include=$(cd "$repo" && node -p "require('path').dirname(require.resolve('nan/nan.h'))")

flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=thread -fno-strict-aliasing
  -Wall -Wextra -isystem $node_include -isystem $nan_include -I$modules/wv-native-frame/include"

# The drive reader's sources as its Linux fixture build lists them, without
# the JavaScript bindings and the fixture's own provider: the harness is both.
drive_sources=$(python3 - "$modules/wv-drive-reader/binding.gyp" <<'PY'
import ast, sys
gyp = ast.literal_eval(open(sys.argv[1]).read())
for condition in gyp.get('conditions', []):
    for target in condition[1].get('targets', []):
        if target['target_name'] == 'wv_drive_reader_fixture':
            skip = {'src/bindings.cc', 'src/reader_linux_fixture.cc'}
            print(' '.join(s for s in target['sources'] if s not in skip))
PY
)
[ -n "$drive_sources" ] || { echo "tsan: no fixture target in the drive reader's binding.gyp" >&2; exit 1; }

mkdir -p "$work"
# shellcheck disable=SC2086 # word splitting of the flag lists is meant
$cxx $flags -I"$modules/wv-speech" -o "$work/logger_harness" \
  "$here/logger_harness.cc" "$here/fake_v8.cc" "$modules/wv-speech/cpp/logger/logger.cc" -luv
# shellcheck disable=SC2086
(cd "$modules/wv-drive-reader" && $cxx $flags -Isrc -o "$work/drive_harness" \
  "$here/drive_harness.cc" "$here/fake_v8.cc" $drive_sources -luv -ldl)

# The drive reader's bounded queries run in its helper program, found next to
# the code that starts it: here, next to the harness.
$cxx -std=c++20 -O1 -Wall -Wextra -o "$work/wv_statfs_query" "$modules/wv-drive-reader/src/statfs_query_main.cc"

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$work/logger_harness"
"$work/drive_harness"

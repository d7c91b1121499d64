#!/bin/sh
# Builds every fuzz target with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for the given number of seconds
# (default 25) from its committed seed corpus. New inputs go to a scratch
# folder, never into the committed corpus. Exits non-zero on the first
# target that fails, with the failing input kept in the scratch folder.
#   tools/fuzz/run.sh [seconds] [target...]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
seconds=${1:-25}
[ $# -gt 0 ] && shift
# A folder of this run's own, so that runs from two checkouts at once keep
# apart; removed after a run that found nothing, unless it was given.
work=${WV_FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/wv-fuzz.XXXXXX")}
cxx=${CXX_FUZZ:-clang++}

targets=${*:-url_encode wide_round_trip key_reader mountinfo json}
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
  -fno-sanitize-recover=undefined -Wall -Wextra"

sources_of() {
  case $1 in
    url_encode|wide_round_trip)
      echo "-I$repo/modules/wv-speech $repo/modules/wv-speech/lib/cpp/stringutil/stringutil.cc" ;;
    key_reader) echo "-I$repo/modules/wv-lang $repo/modules/wv-lang/src/key.cc" ;;
    json)
      echo "-I$repo/modules/wv-lang -I$repo/modules/wv-native-frame/include $repo/modules/wv-lang/src/linux/json.cc" ;;
    mountinfo)
      echo "-I$repo/modules/wv-drive-reader $repo/modules/wv-drive-reader/src/linux/mountinfo.cc" ;;
    *) echo "unknown fuzz target: $1" >&2; exit 2 ;;
  esac
}

mkdir -p "$work"
for target in $targets; do
  binary="$work/${target}_fuzzer"
  # shellcheck disable=SC2046 # word splitting of the flag lists is meant
  $cxx $flags -o "$binary" "$here/${target}_fuzzer.cc" $(sources_of "$target")
  found="$work/found/$target"
  mkdir -p "$found" "$work/crashes"
  echo "fuzz: $target for ${seconds}s"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/$target-" "$found" "$here/corpus/$target" 2>"$work/$target.log" || {
      tail -n 60 "$work/$target.log" >&2
      echo "fuzz: $target failed; input kept under $work/crashes" >&2
      exit 1
    }
  grep -E '^stat::number_of_executed_units' "$work/$target.log" | sed "s/^/fuzz: $target /"
done
[ -n "${WV_FUZZ_WORK:-}" ] || rm -rf "$work"

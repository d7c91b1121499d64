#!/usr/bin/env bash
# Packs the frame and every module with `npm pack`, then installs each
# module's tarball, with the frame's next to it, into an empty project,
# offline, the way an application installs it: the module's install script
# builds it from source there. The installed module is then loaded, its exports
# compared with the functions its index.d.ts declares, and one of them called.
# nan is packed from the tree's own node_modules and installed beside them, so
# the offline installs need nothing from npm's cache: they run on an empty one.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
modules=(wv-user-defaults wv-elevated wv-lang wv-speech wv-drive-reader)

# Run from `npm run`, npm exports its settings, the repository as local
# prefix among them; the scratch projects must see a plain shell's npm.
for name in $(compgen -e); do
  if [[ $name == npm_* ]]; then unset "$name"; fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wv-pack-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tarballs"
export npm_config_cache=$work/npm-cache

now_ms() { node -p 'Date.now()'; }

fail() {
  echo "pack-check: $*" >&2
  exit 1
}

# Runs a command with its output in a log, which is shown only if it fails.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    return 1
  fi
}

pack() {
  local dir=$1 log=$work/pack-$(basename "$1").log
  logged "$log" bash -c 'cd "$1" && npm pack --pack-destination "$2"' _ "$dir" "$work/tarballs" ||
    fail "npm pack failed in $dir"
  local version tarball
  version=$(node -p "require('$dir/package.json').version")
  tarball=$work/tarballs/$(basename "$dir")-$version.tgz
  [[ -f $tarball ]] || fail "npm pack in $dir left no $tarball"
  echo "$tarball"
}

# What a from-source build needs is in the tarball; tests and build output are not.
check_contents() {
  local tarball=$1
  shift
  local listing
  listing=$(tar -tzf "$tarball")
  for entry in package/package.json package/README.md "$@"; do
    grep -qxF "$entry" <<<"$listing" || fail "$(basename "$tarball") lacks $entry"
  done
  if grep -E '^package/(test|build)/|\.node$' <<<"$listing" >&2; then
    fail "$(basename "$tarball") holds tests or build output (listed above)"
  fi
}

[[ -f $root/node_modules/nan/package.json ]] || fail "nan is not installed in $root/node_modules"
nan=$(pack "$root/node_modules/nan")
frame=$(pack "$root/modules/wv-native-frame")
check_contents "$frame" package/index.js package/build.js package/include/wv/frame.h

cat >"$work/probe.js" <<'EOF'
'use strict';
// Loads the module from the project in the current folder, checks that it
// came from there and exports exactly its API, and calls one function.
const assert = require('node:assert/strict');
const { createRequire } = require('node:module');
const path = require('node:path');

const [name, ...api] = process.argv.slice(2);
const projectRequire = createRequire(path.join(process.cwd(), 'package.json'));
const resolved = projectRequire.resolve(name);
assert.equal(resolved, path.join(process.cwd(), 'node_modules', name, 'index.js'));
const addon = projectRequire(name);
assert.deepEqual(Object.keys(addon).sort(), [...api].sort(), 'exports');

const DRIVE_KEYS = ['path', 'device', 'description', 'size', 'readonly', 'removable', 'usb', 'hasError', 'error'];
const calls = {
  'wv-user-defaults': () => {
    const profile = addon.getUserDefaults();
    assert.deepEqual(Object.keys(profile), ['code', 'email', 'firstname', 'lastname', 'region']);
    assert.ok(Object.values(profile).every((value) => typeof value === 'string'));
    return 'getUserDefaults() gave a profile object';
  },
  'wv-elevated': () => {
    assert.equal(addon.isElevated(), true);
    return 'isElevated() gave true';
  },
  'wv-lang': () => {
    const languages = addon.listKeyboardLanguages();
    assert.ok(Array.isArray(languages));
    return `listKeyboardLanguages() gave ${languages.length} input sources`;
  },
  'wv-speech': () => {
    assert.deepEqual(addon.getVoices(), []);
    return 'getVoices() gave []';
  },
  'wv-drive-reader': async () => {
    const drives = await new Promise((resolve) => addon.readDrives(resolve));
    assert.ok(Array.isArray(drives));
    for (const drive of drives) assert.deepEqual(Object.keys(drive), DRIVE_KEYS);
    return `readDrives() gave ${drives.length} volumes`;
  },
};

// A request that never answers must fail the check, not hang it.
setTimeout(() => {
  console.error(`${name}: no answer within 60 s`);
  process.exit(1);
}, 60_000).unref();
Promise.resolve(calls[name]()).then((said) => console.log(said));
EOF

for module in "${modules[@]}"; do
  dir=$root/modules/$module
  target=${module//-/_}
  tarball=$(pack "$dir")
  check_contents "$tarball" package/index.js package/index.d.ts package/binding.gyp

  project=$work/project-$module
  mkdir "$project"
  # npm 11 runs a dependency's install script only with a warning unless the
  # project approves it in allowScripts (keyed by where the package came
  # from); --strict-allow-scripts turns an unapproved one into an error.
  cat >"$project/package.json" <<EOF
{
  "name": "pack-check-$module",
  "version": "1.0.0",
  "private": true,
  "allowScripts": { "file:$tarball": true }
}
EOF
  started=$(now_ms)
  logged "$work/install-$module.log" bash -c \
    'cd "$1" && npm install --offline --no-audit --no-fund --strict-allow-scripts "$2" "$3" "$4"' \
    _ "$project" "$nan" "$frame" "$tarball" ||
    fail "$module: npm install of the tarballs failed (log above)"
  built_ms=$(($(now_ms) - started))

  binary=$project/node_modules/$module/build/Release/$target.node
  [[ -f $binary ]] || fail "$module: installed, but its install script built no $binary"

  read -r -a api < <(node -e "
    const source = require('fs').readFileSync(process.argv[1], 'utf8');
    const names = [...source.matchAll(/^export function (\w+)|^export \{ \w+ as (\w+) \}/gm)];
    console.log([...new Set(names.map((m) => m[1] || m[2]))].join(' '));
  " "$dir/index.d.ts")
  ((${#api[@]} > 0)) || fail "$module: no exported function found in $dir/index.d.ts"
  said=$(cd "$project" && node "$work/probe.js" "$module" "${api[@]}" 2>&1) ||
    fail "$module: the installed module failed its probe:
$said"
  printf 'ok %-17s %3d kB packed, built from source in %2d.%d s; exports %s; %s\n' \
    "$module" "$(($(wc -c <"$tarball") / 1000))" "$((built_ms / 1000))" "$((built_ms % 1000 / 100))" \
    "$(printf '%s, ' "${api[@]}" | sed 's/, $//')" "$said"
done

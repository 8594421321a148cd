#!/bin/sh
# kavelmund-list's start: --version, and a search of an empty folder with
# the cache and without it, beside /bin/true (what starting any program
# costs on this machine), in one hyperfine run without a shell; then each
# one's CPU time and page faults (perf stat, where perf is installed), and
# the libraries that a search of the empty folder loads.
#
#   bench/run-start.sh               (no library needed)
#
# The programs run from a copy of the build installed into a temporary
# prefix (cmake --install), as users run them: the build folder's programs
# look for their libraries in more folders. Environment: BUILD (build
# folder, default build), RUNS (default 100), WARMUP (default 10), JSON (a
# file for hyperfine's --export-json). The figures to read are each run's
# beside /bin/true's.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
list="$work/prefix/bin/kavelmund-list"
mkdir "$work/empty" "$work/home"
# No settings file in the current folder, and a cache of the run's own,
# made once: the runs open it as every search but the first does.
cd "$work"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache"
"$list" empty 2>/dev/null

runs="${RUNS:-100}"
set -- -N --warmup "${WARMUP:-10}" --runs "$runs"
[ -n "${JSON:-}" ] && set -- "$@" --export-json "$JSON"
hyperfine "$@" -n true /bin/true -n version "$list --version" \
  -n empty "$list empty" -n empty-no-cache "$list empty --no-cache"

if command -v perf >/dev/null 2>&1; then
  for args in --version empty "empty --no-cache"; do
    echo "kavelmund-list $args:"
    # shellcheck disable=SC2086 # the arguments are words
    perf stat -e task-clock,page-faults -r "$runs" "$list" $args 2>&1 >/dev/null |
      grep -E "task-clock|page-faults|elapsed"
  done
fi
echo "libraries a search of an empty folder loads:"
LD_DEBUG=files "$list" empty 2>&1 >/dev/null |
  sed -n 's/.*file=\([^ ]*\) \[0\];  \(needed\|dynamically\).*/\1/p' | sort -u | tr '\n' ' '
echo

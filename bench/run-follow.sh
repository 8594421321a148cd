#!/bin/sh
# Following the disk: the watch's setup, one folder's update in a large
# sorted table, and the window (offscreen) following a 100 000-file tree:
# its wake-ups while nothing changes, how long the watch takes to set up
# and the longest the window waits meanwhile, and how soon copied files
# appear as rows (one at a time, and 1 000 at once).
#
#   bench/run-follow.sh LIBRARY     (or KAV_CORPUS=LIBRARY; bench/make-library makes one)
#
# Makes, once, a tree of hard links to LIBRARY's files under $TREES
# (default /tmp/kav-trees): 20 copies (100 000 candidates for the default
# library), the one run-window.sh uses. The window's copies go into one of
# its folders and are taken away again: run nothing else on that tree
# meanwhile. The cache of analyses is filled first by kavelmund-list, so
# that the window's search and its updates go through a warm cache.
# Environment: BUILD (build folder, default build), IDLE (seconds, default
# 60), BURST (files, default 1000).
set -eu
. "$(dirname "$0")/common.sh"
trees=${TREES:-/tmp/kav-trees}
list="$build/tools/kavelmund-list/kavelmund-list"
window="$build/bench/window/window-follow-bench"
watch="$build/bench/catalogue/follow-bench"
actions="$build/bench/list_actions/list_actions_bench"
for program in "$list" "$window" "$watch" "$actions"; do
  [ -x "$program" ] || { echo "run-follow: $program is not built" >&2; exit 2; }
done
mkdir -p "$trees"
tree100k="$trees/$(basename "$corpus")-x20"
[ -d "$tree100k" ] || "$here/make-tree.py" "$corpus" "$tree100k" --copies 20 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work"

echo "== load before: $(uptime)"
echo "== watching 10 000 folders"
/usr/bin/time -f "wall %e s, user %U s, system %S s" "$watch" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
echo "== one folder's update in 100 000 rows sorted by Title"
/usr/bin/time -f "wall %e s, user %U s, system %S s" "$actions" --benchmark_filter='Follow|SortTitle/100000'
echo "== the cache filled"
"$list" "$tree100k" --cache "$work/cache.db" -o /dev/null
echo "== the window following $tree100k"
/usr/bin/time -o "$work/time.txt" -f "wall %e s, user %U s, system %S s, max resident %M KiB" \
  "$window" "$tree100k" --cache "$work/cache.db" --idle "${IDLE:-60}" --burst "${BURST:-1000}" 2>"$work/window.txt"
tr ' ' '\n' <"$work/window.txt" | grep =
cat "$work/time.txt"
echo "== load after: $(uptime)"

#!/bin/sh
# The cache of analyses: kavelmund-list's second search of an unchanged
# library (warm and cold page cache), its first search with an empty cache
# and without one, and a search after 1 % of the files were rewritten at
# the same size, each beside the read floor in one hyperfine run.
#
#   bench/run-cache.sh LIBRARY        (or KAV_CORPUS=LIBRARY; bench/make-library makes one)
#
# Environment: BUILD (default build), RUNS (default 10), WARMUP (default 2).
# The cold runs drop the page cache before each run (as root:
# echo 3 > /proc/sys/vm/drop_caches). The 1 % run works on a tree of hard
# links to the library (bench/make-tree.py) whose changed files are copies,
# so the library itself is never written.
set -eu
. "$(dirname "$0")/common.sh"
list="$build/tools/kavelmund-list/kavelmund-list"
floor="$build/bench/floor/read-floor"
runs=${RUNS:-10}
warmup=${WARMUP:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$here/list-candidates.sh" "$corpus" > candidates
cache="$work/cache.sqlite"

# Filled once; entries are believed only for files 2 s older than the search.
"$list" --cache "$cache" "$corpus" -o /dev/null
sleep 2.1
echo "== warm: floor, second search, first search with an empty cache, no cache" >&2
hyperfine --warmup "$warmup" --runs "$runs" \
  -n floor "'$floor' < candidates" \
  -n second-files "'$list' --cache '$cache' '$corpus' --files -o /dev/null" \
  -n second-folders "'$list' --cache '$cache' '$corpus' --folders -o /dev/null" \
  -n first-empty-cache --prepare "rm -f '$work/empty.sqlite'" \
     "'$list' --cache '$work/empty.sqlite' '$corpus' -o /dev/null" \
  -n no-cache "'$list' --no-cache '$corpus' -o /dev/null" \
  -n walk-stat "find '$corpus' -printf '%s %T@ %C@\n' > /dev/null"

echo "== cold (page cache dropped before each run)" >&2
drop="sync; echo 3 > /proc/sys/vm/drop_caches"
hyperfine --runs "$runs" --prepare "$drop" \
  -n floor "'$floor' < candidates" \
  -n second-files "'$list' --cache '$cache' '$corpus' --files -o /dev/null" \
  -n walk-stat "find '$corpus' -printf '%s %T@ %C@\n' > /dev/null"

echo "== 1 % of the files rewritten at the same size before each run" >&2
python3 "$here/make-tree.py" "$corpus" "$work/tree" --copies 1 >/dev/null
"$here/list-candidates.sh" "$work/tree" > tree-candidates
step=$(( $(wc -l < tree-candidates) / 50 ))
awk -v s="$step" 'NR % (s > 0 ? s : 1) == 0' tree-candidates | head -n 50 > changed
while IFS= read -r f; do cp --remove-destination "$f" "$f.copy" && mv "$f.copy" "$f"; done < changed
"$list" --cache "$cache" "$work/tree" -o /dev/null
sleep 2.1
hyperfine --warmup "$warmup" --runs "$runs" \
  -n floor "'$floor' < tree-candidates" \
  -n one-percent-changed --prepare "while IFS= read -r f; do cat \"\$f\" > \"\$f.x\"; cat \"\$f.x\" > \"\$f\"; rm \"\$f.x\"; done < changed" \
     "'$list' --cache '$cache' '$work/tree' -o /dev/null"

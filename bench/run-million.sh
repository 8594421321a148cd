#!/bin/sh
# The figures of kavelmund-list at a million files (bench/make-million.sh
# makes the tree), each beside the read floor in one hyperfine run:
# the first search without a cache and with an empty one, the second search
# through the cache, warm and with the page cache dropped before each run,
# and find walking and stat-ing the same tree; then the peak memory of one
# search, the bytes of its cell texts, the cache's size per entry, and
# whether the list through the cache equals the one without it byte for
# byte.
#
#   bench/run-million.sh TREE
#
# Environment: BUILD (default build), RUNS (default 3). Cold runs need root.
# Takes about half an hour on two cores.
set -eu
KAV_CORPUS=${1:?usage: run-million.sh TREE}
. "$(dirname "$0")/common.sh"
list="$build/tools/kavelmund-list/kavelmund-list"
floor="$build/bench/floor/read-floor"
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$here/list-candidates.sh" "$corpus" > candidates
echo "run-million: $(wc -l < candidates) candidate files under $corpus; load: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
cache="$work/cache.sqlite"
"$list" --cache "$cache" "$corpus" -o with-cache-first.txt
sleep 2.1

echo "== warm" >&2
hyperfine --warmup 1 --runs "$runs" \
  -n floor "'$floor' < candidates" \
  -n second "'$list' --cache '$cache' '$corpus' -o /dev/null" \
  -n first-empty-cache --prepare "rm -f '$work/empty.sqlite'" \
     "'$list' --cache '$work/empty.sqlite' '$corpus' -o /dev/null" \
  -n no-cache "'$list' --no-cache '$corpus' -o /dev/null" \
  -n walk-stat "find '$corpus' -printf '%s %T@ %C@\n' > /dev/null"

echo "== cold (page cache dropped before each run)" >&2
drop="sync; echo 3 > /proc/sys/vm/drop_caches"
hyperfine --runs "$runs" --prepare "$drop" \
  -n floor "'$floor' < candidates" \
  -n second "'$list' --cache '$cache' '$corpus' -o /dev/null" \
  -n walk-stat "find '$corpus' -printf '%s %T@ %C@\n' > /dev/null"

echo "== memory, texts and the same list" >&2
/usr/bin/time -f "run-million: no cache: %e s, %U s user, %S s sys, peak %M KiB" \
  "$list" --no-cache "$corpus" --columns 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 --separator '|' -o all-cells.txt
/usr/bin/time -f "run-million: through the cache: %e s, %U s user, %S s sys, peak %M KiB" \
  "$list" --cache "$cache" "$corpus" -o with-cache.txt
"$list" --no-cache "$corpus" -o without-cache.txt
rows=$(wc -l < all-cells.txt)
texts=$(( $(wc -c < all-cells.txt) - 15 * rows ))  # 14 separators and a line end a row
echo "run-million: $rows rows, $texts bytes of cell texts (columns 1-15), cache $(stat -c %s "$cache") bytes" >&2
if cmp -s with-cache.txt without-cache.txt && cmp -s with-cache-first.txt without-cache.txt; then
  echo "run-million: the lists through the cache and without it are equal byte for byte" >&2
else
  echo "run-million: the lists through the cache and without it DIFFER" >&2
fi

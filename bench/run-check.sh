#!/bin/sh
# The check of every frame: kavelmund-list --check over the library against
# cat of the same files and mp3val over them, warm and cold (page cache
# dropped before each run), paired in one hyperfine run each; then a second
# search with a cache that holds checks beside one that holds none.
#
#   bench/run-check.sh LIBRARY        (or KAV_CORPUS=LIBRARY; bench/make-library makes one)
#
# Environment: BUILD (default build), RUNS (default 5), WARMUP (default 1).
# The cold runs need root (echo 3 > /proc/sys/vm/drop_caches); mp3val is
# Debian's package of that name.
set -eu
. "$(dirname "$0")/common.sh"
list="$build/tools/kavelmund-list/kavelmund-list"
runs=${RUNS:-5}
warmup=${WARMUP:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$here/list-candidates.sh" "$corpus" | tr '\n' '\0' > candidates0
# --check's status is 3 when a file of the library is damaged (its hard
# cases are): hyperfine is told that this is no failure.
check="'$list' '$corpus' --no-cache --check --columns 1 -o /dev/null"
echo "== warm: cat, check, mp3val" >&2
hyperfine --warmup "$warmup" --runs "$runs" -i \
  -n cat "xargs -0 cat < candidates0 > /dev/null" \
  -n check "$check" \
  -n mp3val "xargs -0 mp3val < candidates0 > /dev/null"
echo "== cold (page cache dropped before each run)" >&2
drop="sync; echo 3 > /proc/sys/vm/drop_caches"
hyperfine --runs "$runs" -i --prepare "$drop" \
  -n cat "xargs -0 cat < candidates0 > /dev/null" \
  -n check "$check"
echo "== peak memory of the check" >&2
/usr/bin/time -f "%M KiB" sh -c "$check" 2>&1 | tail -1
echo "== a second search: a cache with checks beside one without" >&2
"$list" --cache "$work/checked.sqlite" --check "$corpus" -o /dev/null 2>/dev/null || true
"$list" --cache "$work/plain.sqlite" "$corpus" -o /dev/null 2>/dev/null
sleep 2.1
hyperfine --warmup "$warmup" --runs "$runs" \
  -n without-checks "'$list' --cache '$work/plain.sqlite' '$corpus' -o /dev/null" \
  -n with-checks "'$list' --cache '$work/checked.sqlite' '$corpus' -o /dev/null"
ls -l "$work/plain.sqlite" "$work/checked.sqlite" >&2

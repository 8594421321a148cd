#!/bin/sh
# kavelmund-list over a library, in file mode and in folder mode, beside the
# read floor (open, 64 KiB head, 128 bytes tail, close) over the same
# candidate files, in one hyperfine run so that all three share the
# machine's load.
#
#   bench/run-list.sh LIBRARY        (or KAV_CORPUS=LIBRARY; bench/make-library makes one)
#
# Environment: BUILD (build folder, default build), RUNS (default 15),
# WARMUP (default 3), JSON (a file for hyperfine's --export-json).
# The figure to read is the ratio of each kavelmund-list run to the floor.
set -eu
. "$(dirname "$0")/common.sh"
list="$build/tools/kavelmund-list/kavelmund-list"
floor="$build/bench/floor/read-floor"
for program in "$list" "$floor"; do
  [ -x "$program" ] || { echo "run-list: $program is not built" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The files a search offers to the analyzer: names ending in .mp3 in any
# case ("._x.mp3" included), in folders whose names do not start with ".".
"$here/list-candidates.sh" "$corpus" > "$work/candidates"
echo "run-list: $(wc -l < "$work/candidates") candidate files under $corpus" >&2

# The settings file of the current folder would change the search: run where
# there is none.
cd "$work"
# Each run analyses every file, as the first search of a library does:
# bench/run-cache.sh measures the searches the cache of analyses serves.
set -- --warmup "${WARMUP:-3}" --runs "${RUNS:-15}"
[ -n "${JSON:-}" ] && set -- "$@" --export-json "$JSON"
hyperfine "$@" \
  -n floor "'$floor' < '$work/candidates'" \
  -n list-files "'$list' '$corpus' --subdirs --only-mp3 --files --no-cache -o /dev/null" \
  -n list-files-jobs1 "'$list' '$corpus' --subdirs --only-mp3 --files --jobs 1 --no-cache -o /dev/null" \
  -n list-folders "'$list' '$corpus' --subdirs --only-mp3 --folders --no-cache -o /dev/null"

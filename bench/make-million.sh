#!/bin/sh
# A library of a million files, for the figures at that size: 200 copies of
# a generated library's tree side by side, every file a hard link to the
# library's own (bench/make-tree.py), so that it costs directory entries
# and no file space. Says how many candidate files, folders and bytes (as a
# search counts them: every link whole) it holds.
#
#   bench/make-million.sh LIBRARY OUT        (bench/make-library makes LIBRARY)
#
# COPIES (default 200) changes the number of copies.
set -eu
[ $# -eq 2 ] || { echo "usage: make-million.sh LIBRARY OUT" >&2; exit 2; }
here=$(dirname "$0")
library=$1
out=$2
"$here/make-tree.py" "$library" "$out" --copies "${COPIES:-200}" >/dev/null
files=$("$here/list-candidates.sh" "$out" | wc -l)
folders=$(find "$out" -type d | wc -l)
bytes=$(find "$out" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
echo "make-million: $out holds $files candidate files in $folders folders, $bytes bytes as searched" \
  "($(du -sh "$library" | cut -f1) on the disk, in $library)"

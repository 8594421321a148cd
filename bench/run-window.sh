#!/bin/sh
# The window (offscreen) against kavelmund-list, and the window's memory.
#
#   bench/run-window.sh LIBRARY     (or KAV_CORPUS=LIBRARY; bench/make-library makes one)
#
# 1. Makes, once, two trees of hard links to CORPUS's files under
#    $TREES (default /tmp/kav-trees): 4 copies (20 000 candidates for the
#    default library) and 20 copies (100 000). They cost no disk space.
# 2. One hyperfine run: the window searching the 20 000-file tree until its
#    rows are shown, beside kavelmund-list over the same tree, in file mode
#    and in folder mode. The figure is the window's ratio to kavelmund-list.
# 3. One window run over the same tree reporting how often the progress was
#    repainted and the longest wait between repaints.
# 4. Peak memory: the window empty, and the window holding the rows of the
#    100 000-file tree (VmHWM in the process, and /usr/bin/time's maximum
#    resident size), with the bytes of the cell texts.
#
# Environment: BUILD (build folder, default build), RUNS (default 5),
# WARMUP (default 1), JSON (a file for hyperfine's --export-json),
# SKIP_MEMORY=1 to leave out step 4.
set -eu
. "$(dirname "$0")/common.sh"
trees=${TREES:-/tmp/kav-trees}
list="$build/tools/kavelmund-list/kavelmund-list"
window="$build/bench/window/window-bench"
for program in "$list" "$window"; do
  [ -x "$program" ] || { echo "run-window: $program is not built" >&2; exit 2; }
done

mkdir -p "$trees"
tree20k="$trees/$(basename "$corpus")-x4"
tree100k="$trees/$(basename "$corpus")-x20"
[ -d "$tree20k" ] || "$here/make-tree.py" "$corpus" "$tree20k" --copies 4 >/dev/null
[ -d "$tree100k" ] || "$here/make-tree.py" "$corpus" "$tree100k" --copies 20 >/dev/null
echo "run-window: $("$here/list-candidates.sh" "$tree20k" | wc -l) candidates in $tree20k," \
  "$("$here/list-candidates.sh" "$tree100k" | wc -l) in $tree100k" >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no Kavelmund.ini here: both run with the default settings, neither with a cache
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work"

set -- --warmup "${WARMUP:-1}" --runs "${RUNS:-5}"
[ -n "${JSON:-}" ] && set -- "$@" --export-json "$JSON"
hyperfine "$@" \
  -n window-files "'$window' '$tree20k'" \
  -n list-files "'$list' '$tree20k' --subdirs --only-mp3 --files --no-cache -o /dev/null" \
  -n window-folders "'$window' '$tree20k' --folders" \
  -n list-folders "'$list' '$tree20k' --subdirs --only-mp3 --folders --no-cache -o /dev/null"

echo "--- progress while searching $tree20k"
"$window" "$tree20k"

if [ "${SKIP_MEMORY:-0}" != 1 ]; then
  echo "--- memory: the empty window, then the window holding $tree100k"
  mkdir -p "$work/empty"
  /usr/bin/time -f "max_rss_kib=%M" "$window" "$work/empty"
  /usr/bin/time -f "max_rss_kib=%M" "$window" "$tree100k"
fi

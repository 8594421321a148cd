#!/bin/sh
# Prints the files a search of FOLDER offers to the analyzer, one path a
# line: names ending in .mp3 in any letter case ("._x.mp3" included), in
# folders whose names do not start with "." below FOLDER.
#   bench/list-candidates.sh FOLDER
set -eu
[ $# -eq 1 ] || { echo "usage: list-candidates.sh FOLDER" >&2; exit 2; }
find "$1" -mindepth 1 \( -type d -name '.*' -prune \) -o \( -type f -iname '*.mp3' -print \)

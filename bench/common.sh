# Sourced by the run-*.sh scripts: the library from their first argument or
# KAV_CORPUS ($corpus) and the build folder from BUILD ($build), both as
# absolute paths, and where the benchmarks ($here) and the project ($root) lie.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
library="${1:-${KAV_CORPUS:-}}"
[ -n "$library" ] || {
  echo "usage: $(basename "$0") LIBRARY (or KAV_CORPUS=LIBRARY); bench/make-library makes one" >&2
  exit 2
}
corpus=$(cd "$library" && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)

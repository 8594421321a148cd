#!/usr/bin/env python3
"""Builds a large tree cheaply from a generated library: COPIES copies of
the library's tree side by side under OUT (OUT/c01, OUT/c02, ...), every
file a hard link to the library's own, so that 4 copies of the 5000-file
library are a 20 000-file tree that costs no disk space.

usage: make-tree.py LIBRARY OUT --copies N [--skip-kind KIND ...]

--skip-kind leaves out the files of that kind in the library's
MANIFEST.tsv (e.g. vbr_noxing), to see what one kind of file costs.
OUT must not exist. Prints the number of candidate files made.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest  # noqa: E402


def candidate(path):
    parts = path.split(b"/")
    return parts[-1].lower().endswith(b".mp3") and not any(p.startswith(b".") for p in parts[:-1])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("library")
    ap.add_argument("out")
    ap.add_argument("--copies", type=int, required=True)
    ap.add_argument("--skip-kind", action="append", default=[])
    args = ap.parse_args()
    if os.path.exists(args.out):
        sys.exit(f"make-tree: {args.out} exists")

    paths = [manifest.unescape(r["path"]) for r in manifest.rows(args.library) if r["kind"] not in args.skip_kind]

    candidates = 0
    for copy in range(1, args.copies + 1):
        base = os.path.join(os.fsencode(args.out), b"c%02d" % copy)
        for rel in paths:
            target = os.path.join(base, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.link(os.path.join(os.fsencode(args.library), rel), target)
            candidates += candidate(rel)
    # Folders of the library that hold no file still belong to the tree.
    for copy in range(1, args.copies + 1):
        for folder, _, _ in os.walk(os.fsencode(args.library)):
            rel = os.path.relpath(folder, os.fsencode(args.library))
            os.makedirs(os.path.join(os.fsencode(args.out), b"c%02d" % copy, rel), exist_ok=True)
    print(candidates)


if __name__ == "__main__":
    main()

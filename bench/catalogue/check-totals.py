#!/usr/bin/python3
"""check-totals DIR [BUILD]: the search's totals in both modes against the
totals that xanalyze-info's records of the same files imply.

The candidates are found here as the search finds them (names ending in
.mp3 in any case, dot-folders never entered, links followed but never into
a folder on the path). Exit status 0 when both modes agree."""
import os
import subprocess
import sys

root = sys.argv[1]
build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "../../build")
info = os.path.join(build, "tools/xanalyze-info/xanalyze-info")
totals = os.path.join(build, "bench/catalogue/scan-totals")

candidates = []  # (folder, path, size)

def walk(folder, on_path):
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        path = os.path.join(folder, name)
        try:
            st = os.stat(path)
        except OSError:
            continue
        if os.path.isdir(path):
            key = (st.st_dev, st.st_ino)
            if not name.startswith(".") and key not in on_path:
                walk(path, on_path | {key})
        elif os.path.isfile(path) and name.lower().endswith(".mp3"):
            candidates.append((folder, path, st.st_size))

st = os.stat(root)
walk(root, {(st.st_dev, st.st_ino)})

records = {}
for i in range(0, len(candidates), 400):
    batch = [c[1] for c in candidates[i:i + 400]]
    out = subprocess.run([info] + batch, capture_output=True, check=True).stdout
    for line in out.split(b"\n")[1:]:
        if not line:
            continue
        fields = line.split(b"\t")
        status, valid, ms = int(fields[1]), int(fields[15]), int(fields[16])
        records[fields[0]] = (status == 0 and valid != 0 and ms > 1000, ms // 1000)

files = seconds = file_bytes = 0
folders = {}
for folder, path, size in candidates:
    accepted, secs = records[os.fsencode(path)]
    sums = folders.setdefault(folder, [0, 0])
    sums[0] += size
    if accepted:
        files += 1
        seconds += secs
        file_bytes += size
        sums[1] += 1
listed = [f for f in folders.values() if f[1] > 0]
folder_bytes = sum(f[0] for f in listed)

expected = [
    f" {files} Mp3 files detected. Total: {file_bytes} bytes ({file_bytes // 1048576},"
    f"{file_bytes % 1048576 * 1000 // 1048576:03d} Mb)  Duration: {seconds}",
    f" {len(listed)} folders with {files} Mp3 files. Total: {folder_bytes} bytes "
    f"({folder_bytes // 1048576},{folder_bytes % 1048576 * 1000 // 1048576:03d} Mb)  "
    f"Duration: {seconds}",
]
got = subprocess.run([totals, root], capture_output=True, check=True, text=True).stdout.splitlines()
ok = True
for want, have in zip(expected, got):
    print(("ok   " if want == have else "DIFF ") + have)
    if want != have:
        print("want " + want)
        ok = False
sys.exit(0 if ok and len(got) == 2 else 1)

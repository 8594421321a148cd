#!/usr/bin/env python3
"""Compares xanalyze-info's output over a generated library with the library's
MANIFEST.tsv: stream fields (version, layer, rate, sample rate, mode,
validity, duration within 50 ms) and tag fields, file by file.

usage: check-corpus.py XANALYZE_INFO [LIBRARY] [--all] [--show N]

LIBRARY is a library made by bench/make-library (default: $KAV_CORPUS).
"""
import csv
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import manifest  # noqa: E402

GENRES = None  # the 80 names, read from common/genres.cpp


def load_genres():
    here = os.path.dirname(os.path.abspath(__file__))
    src = open(os.path.join(here, "..", "..", "common", "genres.cpp"), encoding="utf-8").read()
    import re
    body = src[src.index("{", src.index("kNames")):]
    return re.findall(r'"((?:[^"\\]|\\.)*)"', body[:body.index("};")])[:80]


def expected_genre(row):
    raw, tag = row["genre_raw"], row["tag"]
    if raw == "":
        return ("255", "") if "v1" in tag else ("0", "")
    import re
    m = re.match(r"^\((\d+)\)", raw) or re.match(r"^(\d+)$", raw)
    if m:
        n = int(m.group(1))
        return ("0", GENRES[0]) if n == 0 else (str(n), "")
    low = [g.lower() for g in GENRES]
    if raw.lower() in low:
        n = low.index(raw.lower())
        return ("0", GENRES[0]) if n == 0 else (str(n), "")
    return ("0", raw)


def unesc(s):
    s = s.replace("\\t", " ").replace("\\n", " ").replace("\\r", " ").replace("\\\\", "\\")
    # the library hands at most 511 bytes, cut on a character boundary
    return s.encode("utf-8")[:511].decode("utf-8", "ignore")


def main():
    global GENRES
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show = 20
    if "--show" in sys.argv:
        show = int(sys.argv[sys.argv.index("--show") + 1])
        args = [a for a in args if a != str(show)]
    tool = args[0]
    corpus = args[1] if len(args) > 1 else os.environ.get("KAV_CORPUS")
    if not corpus:
        sys.exit("usage: check-corpus.py XANALYZE_INFO [LIBRARY] [--all] [--show N] (or KAV_CORPUS=LIBRARY)")
    GENRES = load_genres()
    rows = manifest.rows(corpus)
    if "--all" not in sys.argv:
        rows = [r for r in rows if r["candidate"] == "1"]
    paths = [r["file"] for r in rows]
    out = {}
    for i in range(0, len(paths), 500):
        res = subprocess.run([tool] + paths[i:i + 500], stdout=subprocess.PIPE, check=True)
        for line in res.stdout.split(b"\n")[1:]:
            if line:
                f = line.split(b"\t")
                out[f[0]] = [f[0]] + [x.decode("utf-8", "replace") for x in f[1:]]
    modes = {"stereo": "0", "joint": "1", "dual": "2", "mono": "3"}
    stream_ok = tags_ok = all_ok = 0
    worst = (0, "")
    problems = []
    for r, p in zip(rows, paths):
        f = out[p]
        status, ver, layer, br, sr, mode, mono = f[1:8]
        title, artist, album, year, comment, genre, gtext, valid, dur = f[8:17]
        bad = []
        if r["mpeg_version"]:
            exp_ver = {"1": "1", "2": "2", "2.5": "25"}[r["mpeg_version"]]
            if status != "0" or valid == "0":
                bad.append("not valid (status %s)" % status)
            else:
                if ver != exp_ver: bad.append("version %s != %s" % (ver, exp_ver))
                if layer != r["layer"]: bad.append("layer %s != %s" % (layer, r["layer"]))
                if sr != r["sample_rate"]: bad.append("rate %s != %s" % (sr, r["sample_rate"]))
                if mode != modes[r["channel_mode"]]: bad.append("mode %s != %s" % (mode, r["channel_mode"]))
                if mono != ("1" if r["channel_mode"] == "mono" else "0"): bad.append("mono " + mono)
                kbps = int(r["bitrate_kbps"])
                if r["bitrate_mode"] == "cbr":
                    if int(br) != kbps * 1000: bad.append("bitrate %s != %d" % (br, kbps * 1000))
                elif round(int(br) / 1000) != kbps:
                    bad.append("avg bitrate %s !~ %d" % (br, kbps))
                err = abs(int(dur) - int(r["duration_ms"]))
                if err > worst[0]: worst = (err, r["path"])
                if err > 50: bad.append("duration %s != %s" % (dur, r["duration_ms"]))
        elif status == "0" and valid != "0" and int(dur) > 1000:
            bad.append("listed but has no stream (%s ms)" % dur)
        tbad = []
        if r["mpeg_version"] or r["tag"] != "none":
            for name, got in (("title", title), ("artist", artist), ("album", album),
                              ("year", year), ("comment", comment)):
                if got != unesc(r[name]): tbad.append("%s %r != %r" % (name, got, unesc(r[name])))
            eg, et = expected_genre(r)
            if (genre, gtext) != (eg, et): tbad.append("genre %s/%r != %s/%r" % (genre, gtext, eg, et))
        stream_ok += not bad
        tags_ok += not tbad
        all_ok += not bad and not tbad
        if bad or tbad:
            problems.append("%s: %s" % (r["path"], "; ".join(bad + tbad)))
    print("files %d: stream fields agree %d, tags agree %d, every field agrees %d"
          % (len(rows), stream_ok, tags_ok, all_ok))
    print("worst duration error %d ms (%s)" % worst)
    for p in problems[:show]:
        print("  " + p)
    return 0 if all_ok == len(rows) else 1


if __name__ == "__main__":
    sys.exit(main())

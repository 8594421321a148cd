#!/usr/bin/env python3
"""Reads a list back with Python's own parsers and prints each record in a
plain form the test compares with the cells: one line per record, fields
separated by "|".

  read_back.py csv FILE    a field: the hex of its bytes
  read_back.py jsonl FILE  a field: key=s:<hex of the text's UTF-8>,
                           key=n:<the number>, key=z: (null),
                           key_b64=b:<hex of the decoded bytes>
"""
import base64
import csv
import json
import sys


def hex_of(text):
    return text.encode("utf-8", "surrogateescape").hex()


def read_csv(path):
    # The bytes of a name are kept: surrogateescape gives them back unchanged.
    with open(path, newline="", encoding="utf-8-sig", errors="surrogateescape") as f:
        for record in csv.reader(f, strict=True):
            print("|".join(hex_of(field) for field in record))


def field(key, value):
    if key.endswith("_b64"):
        return f"{key}=b:{base64.b64decode(value, validate=True).hex()}"
    if value is None:
        return f"{key}=z:"
    if isinstance(value, str):
        return f"{key}=s:{hex_of(value)}"
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return f"{key}=n:{value!r}"
    raise ValueError(f"unexpected value for {key}: {value!r}")


def read_jsonl(path):
    with open(path, "rb") as f:
        data = f.read()
    # JSON must be valid UTF-8: a strict decode fails otherwise.
    text = data.decode("utf-8")
    if text and not text.endswith("\n"):
        raise ValueError("last line not ended")
    for line in text.split("\n")[:-1]:
        record = json.loads(line)
        if not isinstance(record, dict):
            raise ValueError("a line that is not an object")
        print("|".join(field(k, v) for k, v in record.items()))


if __name__ == "__main__":
    {"csv": read_csv, "jsonl": read_jsonl}[sys.argv[1]](sys.argv[2])

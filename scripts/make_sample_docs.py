#!/usr/bin/env python3
"""Writes the sample's documents, kept in UTF-8 in sample/doc/, into the
program's doc folder beside the executable in its code page (CP932) with
CR LF line ends: the safety notice and the support mail read them before any
archive is open.
usage: make_sample_docs.py SOURCE_FOLDER OUT_FOLDER"""
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[-1])
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(out, name), "wb") as f:
            f.write(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932"))


if __name__ == "__main__":
    main()
